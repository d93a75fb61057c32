// Velkoran Zu animated sprites: script bindings.
#include "zu_animatedsprite.h"

#include "zu_wex.h"
#include "zu_wextools.h"

// Script bindings ------------------------------------------------------------

namespace {

// Reports name the sprites' own source file.
constexpr zu_twexsourcefile spritefile(__FILE__, "zu_animatedsprite.cpp");

// The sprite of argument 0, or null reported as the script's error.
zu_tanimatedsprite *spritearg(int line)
{
    auto *s = static_cast<zu_tanimatedsprite *>(zu_wex_argvoid(0));
    if (s == nullptr) zu_wextools_error(spritefile.text, line);
    return s;
}

int32_t addr(const void *p) { return (int32_t)zu_addr32(p); }

} // namespace

#define ZU_SPRITE_ARG                                                                                                  \
    zu_tanimatedsprite *s = spritearg(__LINE__);                                                                       \
    if (s == nullptr) return 0

int32_t zu_ganimatedsprite_new(void) { return addr(zu_animatedsprite_new()); }

int32_t zu_ganimatedsprite_load(void)
{
    tstr name;
    zu_wex_getargumentstring(0, name);
    return addr(zu_animatedsprite_load(name));
}

int32_t zu_ganimatedsprite_loadchunck(void)
{
    return addr(zu_animatedsprite_loadchunck(zu_wex_argint(0), zu_wex_argint(1), zu_wex_argint(2)));
}

int32_t zu_ganimatedsprite_save(void)
{
    ZU_SPRITE_ARG;
    tstr name;
    zu_wex_getargumentstring(1, name);
    return zu_animatedsprite_save(s, name);
}

int32_t zu_ganimatedsprite_savechunck(void)
{
    ZU_SPRITE_ARG;
    return zu_animatedsprite_savechunck(s, zu_wex_argint(1));
}

int32_t zu_ganimatedsprite_free(void)
{
    ZU_SPRITE_ARG;
    zu_animatedsprite_free(s);
    return 0;
}

int32_t zu_ganimatedsprite_copy(void)
{
    ZU_SPRITE_ARG;
    return addr(zu_animatedsprite_copy(s));
}

int32_t zu_ganimatedsprite_getparentclass(void)
{
    ZU_SPRITE_ARG;
    return addr(zu_animatedsprite_getparentclass(s));
}

int32_t zu_ganimatedsprite_setparentclass(void)
{
    ZU_SPRITE_ARG;
    auto release = reinterpret_cast<zu_tdeleteparentclass>(zu_wex_argvoid(2));
    return zu_animatedsprite_setparentclass(s, zu_wex_argvoid(1), release);
}

int32_t zu_ganimatedsprite_getname(void)
{
    ZU_SPRITE_ARG;
    return addr(zu_animatedsprite_getname(s));
}

int32_t zu_ganimatedsprite_setname(void)
{
    ZU_SPRITE_ARG;
    tstr name;
    zu_wex_getargumentstring(1, name);
    return zu_animatedsprite_setname(s, name);
}

#define ZU_SPRITE_GET(op)                                                                                              \
    int32_t zu_ganimatedsprite_##op(void)                                                                              \
    {                                                                                                                  \
        ZU_SPRITE_ARG;                                                                                                 \
        return zu_animatedsprite_##op(s);                                                                              \
    }
#define ZU_SPRITE_SET(op)                                                                                              \
    int32_t zu_ganimatedsprite_##op(void)                                                                              \
    {                                                                                                                  \
        ZU_SPRITE_ARG;                                                                                                 \
        return zu_animatedsprite_##op(s, zu_wex_argint(1));                                                            \
    }

ZU_SPRITE_GET(getfreq)
ZU_SPRITE_SET(setfreq)
ZU_SPRITE_GET(getcurrentcounter)
ZU_SPRITE_SET(setcurrentcounter)
ZU_SPRITE_GET(getcurrentindex)
ZU_SPRITE_SET(setcurrentindex)
ZU_SPRITE_GET(iscompressed)
ZU_SPRITE_GET(islooped)
ZU_SPRITE_SET(setcompressed)
ZU_SPRITE_SET(recompress)
ZU_SPRITE_GET(manage)
ZU_SPRITE_SET(deletebitmap)
ZU_SPRITE_GET(getnbbitmap)

int32_t zu_ganimatedsprite_getcurrentbitmap(void)
{
    ZU_SPRITE_ARG;
    return addr(zu_animatedsprite_getcurrentbitmap(s));
}

int32_t zu_ganimatedsprite_insertbitmap(void)
{
    ZU_SPRITE_ARG;
    return zu_animatedsprite_insertbitmap(s, static_cast<zu_tbitmap *>(zu_wex_argvoid(1)), zu_wex_argint(2));
}

int32_t zu_ganimatedsprite_getindexedbitmap(void)
{
    ZU_SPRITE_ARG;
    return addr(zu_animatedsprite_getindexedbitmap(s, zu_wex_argint(1)));
}

int32_t zu_ganimatedsprite_getnamedbitmap(void)
{
    ZU_SPRITE_ARG;
    tstr name;
    zu_wex_getargumentstring(1, name);
    return addr(zu_animatedsprite_getnamedbitmap(s, name));
}

int32_t zu_ganimatedsprite_ginstall(void)
{
    auto *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (c == nullptr) {
        zu_wextools_error(spritefile.text, __LINE__);
        return 0;
    }
    return zu_animatedsprite_ginstall(c);
}

int zu_animatedsprite_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
#define ZU_SPRITE_VOID(op) zu_wex_registervoidfunction(c, "zu_animatedsprite_" #op, zu_ganimatedsprite_##op)
#define ZU_SPRITE_INT(op) zu_wex_registerintfunction(c, "zu_animatedsprite_" #op, zu_ganimatedsprite_##op)
    ZU_SPRITE_INT(ginstall);
    ZU_SPRITE_VOID(new);
    ZU_SPRITE_VOID(load);
    ZU_SPRITE_VOID(loadchunck);
    ZU_SPRITE_INT(save);
    ZU_SPRITE_INT(savechunck);
    ZU_SPRITE_INT(free);
    ZU_SPRITE_VOID(copy);
    ZU_SPRITE_VOID(getparentclass);
    ZU_SPRITE_INT(setparentclass);
    ZU_SPRITE_VOID(getname);
    ZU_SPRITE_INT(setname);
    ZU_SPRITE_INT(getfreq);
    ZU_SPRITE_INT(setfreq);
    ZU_SPRITE_INT(getcurrentcounter);
    ZU_SPRITE_INT(setcurrentcounter);
    ZU_SPRITE_INT(getcurrentindex);
    ZU_SPRITE_INT(setcurrentindex);
    ZU_SPRITE_INT(iscompressed);
    ZU_SPRITE_INT(islooped);
    ZU_SPRITE_INT(setcompressed);
    ZU_SPRITE_INT(recompress);
    ZU_SPRITE_INT(manage);
    ZU_SPRITE_VOID(getcurrentbitmap);
    ZU_SPRITE_INT(insertbitmap);
    ZU_SPRITE_INT(deletebitmap);
    ZU_SPRITE_INT(getnbbitmap);
    ZU_SPRITE_VOID(getindexedbitmap);
    ZU_SPRITE_VOID(getnamedbitmap);
#undef ZU_SPRITE_VOID
#undef ZU_SPRITE_INT
    return 0;
}

