// Velkoran Zu weapons: the record, its flags and counts, enable and
// disable. The labels that must be looked up or take float arguments run
// from zu_weapon_script.cpp.
#include "zu_weapon.h"

#include "zu_actor.h"
#include "zu_str.h"

namespace {

// Enable and disable run their stored label with no arguments, restoring
// and saving the owner's cloned variables around it.
void runstored(zu_tweapon *weapon, int slot)
{
    // No null check here: both callers return early when the weapon has no owner.
    zu_tactor *owner = weapon->owner.get();
    // The caller has already changed the disabled flag, so a weapon that is not installed, or
    // whose owner has no class, still switches state but runs no label.
    if (!owner->wexclass || (weapon->flags & ZU_WEAPON_INSTALLED) == 0) return;
    zu_actor_runlabel(owner, owner->wexclass.get(), weapon->label[slot], -1, nullptr, 1, 1);
}

} // namespace

// Acts only on a disabled weapon that has an owner, so the label runs once per change of state.
// The result is 0 either way and does not tell whether anything changed.
int zu_weapon_enable(zu_tweapon *weapon)
{
    if (weapon == nullptr || !weapon->owner || (weapon->flags & ZU_WEAPON_DISABLED) == 0) return 0;
    // Cleared before the label runs: script code in it already sees the weapon enabled, and a
    // nested enable call stops at the test above instead of recursing.
    weapon->flags &= ~ZU_WEAPON_DISABLED;
    runstored(weapon, ZU_WEAPON_LABELENABLE);
    return 0;
}

int zu_weapon_disable(zu_tweapon *weapon)
{
    if (weapon == nullptr || !weapon->owner || (weapon->flags & ZU_WEAPON_DISABLED) != 0) return 0;
    weapon->flags |= ZU_WEAPON_DISABLED;
    runstored(weapon, ZU_WEAPON_LABELDISABLE);
    return 0;
}

int zu_weapon_isenabled(zu_tweapon *weapon)
{
    return weapon != nullptr && (weapon->flags & ZU_WEAPON_DISABLED) == 0 ? 1 : 0;
}

// Hands out the record's own buffer, not a copy, so a later zu_weapon_setname shows through the
// pointer.
char *zu_weapon_getname(zu_tweapon *weapon) { return weapon == nullptr ? nullptr : weapon->name; }

int zu_weapon_setname(zu_tweapon *weapon, const char *name)
{
    if (weapon != nullptr) zu_str_copy(weapon->name, name != nullptr ? name : "");
    return 0;
}

int zu_weapon_getid(zu_tweapon *weapon) { return weapon == nullptr ? 0 : weapon->id; }

int zu_weapon_setid(zu_tweapon *weapon, int id)
{
    if (weapon != nullptr) weapon->id = id;
    return 0;
}

void *zu_weapon_getuserpointer(zu_tweapon *weapon)
{
    return weapon == nullptr ? nullptr : zu_ptr<void>(weapon->userpointer);
}

int zu_weapon_setuserpointer(zu_tweapon *weapon, void *pointer)
{
    if (weapon != nullptr) weapon->userpointer = zu_addr32(pointer);
    return 0;
}

zu_tactor *zu_weapon_getptractor(zu_tweapon *weapon) { return weapon == nullptr ? nullptr : weapon->owner.get(); }

// Changes the link only: flags stay and no label runs. With a null owner, enable and disable do
// nothing.
int zu_weapon_setptractor(zu_tweapon *weapon, zu_tactor *owner)
{
    if (weapon != nullptr) zu_p32set(weapon->owner, owner);
    return 0;
}

zu_tautomat *zu_weapon_getptrautomat(zu_tweapon *weapon)
{
    return weapon == nullptr ? nullptr : weapon->automat.get();
}

int zu_weapon_setptrautomat(zu_tweapon *weapon, zu_tautomat *automat)
{
    if (weapon != nullptr) zu_p32set(weapon->automat, automat);
    return 0;
}

zu_tactor *zu_weapon_getactorlink(zu_tweapon *weapon) { return weapon == nullptr ? nullptr : weapon->actorlink.get(); }

int zu_weapon_setactorlink(zu_tweapon *weapon, zu_tactor *actor)
{
    if (weapon != nullptr) zu_p32set(weapon->actorlink, actor);
    return 0;
}

void *zu_weapon_getparentclass(zu_tweapon *weapon)
{
    return weapon == nullptr ? nullptr : zu_ptr<void>(weapon->parentclass);
}

// Overwrites the earlier pair without calling its callback; to release the old parent, call
// zu_weapon_releaseparentclass first.
int zu_weapon_setparentclass(zu_tweapon *weapon, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (weapon == nullptr) return 0;
    weapon->parentclass = zu_addr32(parentclass);
    weapon->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
    return 0;
}

void zu_weapon_releaseparentclass(zu_tweapon *weapon)
{
    if (weapon == nullptr) return;
    auto release = reinterpret_cast<zu_tdeleteparentclass>(static_cast<uintptr_t>(weapon->deleteparentclass));
    // Both fields are copied and cleared before the callback runs, so a second release, even from
    // inside the callback, finds nothing to do.
    zu_taddr owner = weapon->parentclass;
    weapon->parentclass = 0;
    weapon->deleteparentclass = 0;
    // Without a callback the parent is merely forgotten.
    if (owner != 0 && release != nullptr) release(zu_ptr<void>(owner));
}

int zu_weapon_getnbfirstproj(zu_tweapon *weapon) { return weapon == nullptr ? 0 : weapon->nbfirstproj; }

// Also resets the current count: with nbproj at 2, setting 6 makes both 6.
int zu_weapon_setnbfirstproj(zu_tweapon *weapon, int count)
{
    if (weapon == nullptr) return 0;
    weapon->nbfirstproj = count;
    weapon->nbproj = count;
    return 0;
}

int zu_weapon_getnbproj(zu_tweapon *weapon) { return weapon == nullptr ? 0 : weapon->nbproj; }

// Leaves nbfirstproj alone and does not clamp to it, so the count may exceed it or be negative.
int zu_weapon_setnbproj(zu_tweapon *weapon, int count)
{
    if (weapon != nullptr) weapon->nbproj = count;
    return 0;
}
