// Velkoran Zu weapons: the labels that are looked up in the owner's class
// or take float arguments, and the script bindings. An operation on a null
// weapon is reported as a script error with this module's file and gives
// 0.
#include "zu_weapon.h"

#include "zu_actor.h"
#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char weaponfile[] = "sources/zu_weapon";

#define ZU_WEAPON_BIND(c, operation) ZU_WEX_BINDCHECKEDAS(c, #operation, operation, weaponfile)

zu_twex *ownerclass(zu_tweapon *weapon)
{
    zu_tactor *owner = weapon == nullptr ? nullptr : weapon->owner.get();
    return owner == nullptr ? nullptr : owner->wexclass.get();
}

} // namespace

int zu_weapon_install(zu_tweapon *weapon)
{
    zu_twex *c = ownerclass(weapon);
    if (c == nullptr) return 0;
    weapon->label[ZU_WEAPON_LABELFIRE] = zu_wex_getlabeladress(c, "weapon_fire");
    weapon->label[ZU_WEAPON_LABELENABLE] = zu_wex_getlabeladress(c, "weapon_enable");
    weapon->label[ZU_WEAPON_LABELDISABLE] = zu_wex_getlabeladress(c, "weapon_disable");
    weapon->flags |= ZU_WEAPON_INSTALLED;
    zu_actor_runlabel(weapon->owner.get(), c, zu_wex_getlabeladress(c, "weapon_install"), -1, weapon, 1, 1);
    return 0;
}

int zu_weapon_uninstall(zu_tweapon *weapon)
{
    zu_twex *c = ownerclass(weapon);
    if (c == nullptr) return 0;
    zu_actor_runlabel(weapon->owner.get(), c, zu_wex_getlabeladress(c, "weapon_uninstall"), -1, nullptr, 1, 1);
    return 0;
}

int zu_weapon_fire(zu_tweapon *weapon, float x, float y, float z, int ax, int ay, int az)
{
    if (weapon == nullptr || (weapon->flags & ZU_WEAPON_DISABLED) != 0) return 0;
    zu_twex *c = ownerclass(weapon);
    if (c == nullptr) return 0;
    zu_tactor *owner = weapon->owner.get();
    if (owner->clonedvar != 0) zu_wex_restoreclonedvar(c, zu_ptr<void>(owner->clonedvar));
    int label = weapon->label[ZU_WEAPON_LABELFIRE];
    // A class without the label gets no arguments left on its stack.
    if ((weapon->flags & ZU_WEAPON_INSTALLED) != 0 && label != -1) {
        zu_wex_pushfloat(x);
        zu_wex_pushfloat(y);
        zu_wex_pushfloat(z);
        zu_wex_pushint(ax);
        zu_wex_pushint(ay);
        zu_wex_pushint(az);
        zu_wex_execute(c, label, 0, 0.0f, nullptr);
    }
    // Read again: the label may have made the copy.
    if (owner->clonedvar != 0) zu_wex_clonevar(c, zu_ptr<void>(owner->clonedvar));
    return 0;
}

int zu_weapon_ginstall(zu_twex *c)
{
    ZU_WEX_BIND(c, zu_weapon_ginstall);
    ZU_WEAPON_BIND(c, zu_weapon_getparentclass);
    ZU_WEAPON_BIND(c, zu_weapon_setparentclass);
    ZU_WEAPON_BIND(c, zu_weapon_getname);
    ZU_WEAPON_BIND(c, zu_weapon_setname);
    ZU_WEAPON_BIND(c, zu_weapon_getid);
    ZU_WEAPON_BIND(c, zu_weapon_setid);
    ZU_WEAPON_BIND(c, zu_weapon_getuserpointer);
    ZU_WEAPON_BIND(c, zu_weapon_setuserpointer);
    ZU_WEAPON_BIND(c, zu_weapon_getptractor);
    ZU_WEAPON_BIND(c, zu_weapon_setptractor);
    ZU_WEAPON_BIND(c, zu_weapon_getptrautomat);
    ZU_WEAPON_BIND(c, zu_weapon_setptrautomat);
    ZU_WEAPON_BIND(c, zu_weapon_getactorlink);
    ZU_WEAPON_BIND(c, zu_weapon_setactorlink);
    ZU_WEAPON_BIND(c, zu_weapon_getnbfirstproj);
    ZU_WEAPON_BIND(c, zu_weapon_setnbfirstproj);
    ZU_WEAPON_BIND(c, zu_weapon_getnbproj);
    ZU_WEAPON_BIND(c, zu_weapon_setnbproj);
    ZU_WEAPON_BIND(c, zu_weapon_install);
    ZU_WEAPON_BIND(c, zu_weapon_uninstall);
    ZU_WEAPON_BIND(c, zu_weapon_fire);
    ZU_WEAPON_BIND(c, zu_weapon_enable);
    ZU_WEAPON_BIND(c, zu_weapon_disable);
    ZU_WEAPON_BIND(c, zu_weapon_isenabled);
    return 0;
}
