// Velkoran Zu weapons: an entry of an automat's weapon list whose behaviour
// is written in the script class of its owner actor. The engine decides
// when a weapon fires and runs the owner's weapon labels, inside the
// owner's own copy of the class variables.
//
// Sources: zu_weapon.cpp (record, flags, enable and disable), and
// zu_weapon_script.cpp (the labels that need the script machine to be
// found or to take their arguments, and the bindings).
#pragma once

#include "zu_types.h"

struct zu_tactor;
struct zu_tautomat;
struct zu_twex;

// Flag bits.
#define ZU_WEAPON_DISABLED 0x1
// The labels were looked up: a zeroed weapon's addresses of 0 would name
// the class's first instruction, not its weapon labels.
#define ZU_WEAPON_INSTALLED 0x100

// Label slots found by the install.
enum { ZU_WEAPON_LABELFIRE, ZU_WEAPON_LABELENABLE, ZU_WEAPON_LABELDISABLE, ZU_WEAPON_NBLABEL };

struct zu_tweapon {
    tstr name; // the record's address is its name
    int32_t flags;
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
    zu_p32<zu_tactor> owner;    // whose class holds the weapon labels
    int32_t id;
    zu_p32<zu_tautomat> automat; // whose list holds the weapon
    zu_p32<zu_tactor> actorlink;
    int32_t nbfirstproj;
    int32_t nbproj;                    // remaining shots; 0 makes the weapon unusable
    int32_t label[ZU_WEAPON_NBLABEL];  // -1 when the class lacks one
    zu_taddr userpointer;
};

int zu_weapon_ginstall(zu_twex *wexclass);

// Finds the fire, enable and disable labels in the owner's class and runs
// its weapon_install label with the weapon; nothing without an owner or
// class.
int zu_weapon_install(zu_tweapon *weapon);
// Runs the owner's weapon_uninstall label.
int zu_weapon_uninstall(zu_tweapon *weapon);
// Runs weapon_fire with where the shot starts and its angles; nothing when
// the weapon is disabled or has no owner or class.
int zu_weapon_fire(zu_tweapon *weapon, float x, float y, float z, int ax, int ay, int az);
// Clear (set) the disabled flag and run weapon_enable (weapon_disable);
// nothing when the flag does not change.
int zu_weapon_enable(zu_tweapon *weapon);
int zu_weapon_disable(zu_tweapon *weapon);
int zu_weapon_isenabled(zu_tweapon *weapon);

// The record itself, whose first field is the name.
char *zu_weapon_getname(zu_tweapon *weapon);
int zu_weapon_setname(zu_tweapon *weapon, const char *name);
int zu_weapon_getid(zu_tweapon *weapon);
int zu_weapon_setid(zu_tweapon *weapon, int id);
void *zu_weapon_getuserpointer(zu_tweapon *weapon);
int zu_weapon_setuserpointer(zu_tweapon *weapon, void *pointer);
zu_tactor *zu_weapon_getptractor(zu_tweapon *weapon);
int zu_weapon_setptractor(zu_tweapon *weapon, zu_tactor *owner);
zu_tautomat *zu_weapon_getptrautomat(zu_tweapon *weapon);
int zu_weapon_setptrautomat(zu_tweapon *weapon, zu_tautomat *automat);
zu_tactor *zu_weapon_getactorlink(zu_tweapon *weapon);
int zu_weapon_setactorlink(zu_tweapon *weapon, zu_tactor *actor);
void *zu_weapon_getparentclass(zu_tweapon *weapon);
int zu_weapon_setparentclass(zu_tweapon *weapon, void *parentclass, zu_tdeleteparentclass deleteparentclass);
int zu_weapon_getnbfirstproj(zu_tweapon *weapon);
// Sets the first count and the remaining count.
int zu_weapon_setnbfirstproj(zu_tweapon *weapon, int count);
int zu_weapon_getnbproj(zu_tweapon *weapon);
int zu_weapon_setnbproj(zu_tweapon *weapon, int count);
// Calls the release callback of the script owner and clears the pair; the
// automat calls it before its weapon list changes.
void zu_weapon_releaseparentclass(zu_tweapon *weapon);
