// Velkoran Zu animated sprites: script bindings. Operations on a sprite
// (and the installer, on its class) report a null one and give 0.
#include "zu_animatedsprite.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name the sprites' own source file.
constexpr zu_twexsourcefile spritefile(__FILE__, "zu_animatedsprite.cpp");

} // namespace

// Pairs the function with its own name as text for the binding. #op takes the word as written, so
// op has to be the plain function name, not an expression. The text from spritefile goes along, so
// that a report names the sprites' source rather than this one.
#define ZU_SPRITE_BINDCHECKED(c, op) ZU_WEX_BINDCHECKEDAS(c, #op, op, zu_twexsourcetext<spritefile>::text)

// Binds each function declared in the sprite header, this installer included. A function added to
// the header stays unknown to scripts until it gets a line here.
int zu_animatedsprite_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_ginstall);
    // These three take no sprite, so there is no first argument to check and they use the plain
    // binding. An operation that takes a sprite belongs with the checked ones below.
    ZU_WEX_BIND(c, zu_animatedsprite_new);
    ZU_WEX_BIND(c, zu_animatedsprite_load);
    ZU_WEX_BIND(c, zu_animatedsprite_loadchunck);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_save);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_savechunck);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_free);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_copy);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_getparentclass);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_setparentclass);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_getname);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_setname);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_getfreq);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_setfreq);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_getcurrentcounter);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_setcurrentcounter);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_getcurrentindex);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_setcurrentindex);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_iscompressed);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_islooped);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_setcompressed);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_recompress);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_manage);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_getcurrentbitmap);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_insertbitmap);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_deletebitmap);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_getnbbitmap);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_getindexedbitmap);
    ZU_SPRITE_BINDCHECKED(c, zu_animatedsprite_getnamedbitmap);
    // The result is fixed and says nothing about the bindings made above.
    return 0;
}
