// One frame of an installed level (start of management, the manage passes,
// controllers, animation clocks, the display with every actor posed and
// drawn by the software rasteriser, no present) with N = 16, 64, 256 and
// 1024 actors of one model, each running a small "manage" label (three
// engine calls: find the actor, read and write its position) and a
// "display3d" label (two engine calls). Beside it, Lua 5.4 runs the same
// per-actor functions over N entity tables, calling C functions as often.
// Per-actor cost is the frame time over N; the growth from N to 4N shows
// whether a frame stays linear in its actors.
#include <benchmark/benchmark.h>

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_bench.h"
#include "zu_eng3d.h"
#include "zu_model.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_velkoran.h"
#include "zu_wex.h"
#include "zu_wextools.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstring>
#include <string>
#include <vector>

namespace {

// The actors' class: labels run in array order, so a counter that wraps at
// the actor count names the actor a label runs for.
const char *const wexclass = "class walker\n"
                             "dim level,long\n"
                             "dim count,int\n"
                             "dim k,int\n"
                             "dim d,int\n"
                             "dim sum,int\n"
                             "dim actor,long\n"
                             "dim pass,int\n"
                             "dim x,float\n"
                             "dim y,float\n"
                             "dim z,float\n"
                             "install:\n"
                             "pop actor\n"
                             "pop pass\n"
                             "level = zu_base_getinstalledbase()\n"
                             "count = zu_base_getnbactor(level)\n"
                             "end 0\n"
                             "manage:\n"
                             "pop pass\n"
                             "actor = zu_base_getindexedactor(level, k)\n"
                             "zu_actor_getpos actor, x, y, z\n"
                             "x = x + 0.01\n"
                             "zu_actor_setpos actor, x, y, z\n"
                             "k = k + 1\n"
                             "if k, >=, count\n"
                             "k = 0\n"
                             "endif\n"
                             "end 0\n"
                             "display3d:\n"
                             "actor = zu_base_getindexedactor(level, d)\n"
                             "sum = sum + zu_actor_getanimcount(actor)\n"
                             "d = d + 1\n"
                             "if d, >=, count\n"
                             "d = 0\n"
                             "endif\n"
                             "end 0\n";

// A walker: a box body with a head, two animations of eight keys.
zu_tscn3d *walkerscene(int nbkey)
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_createbox(scene, "body", 0, 0, 0, 14, 26, 10, 0, ZU_RENDER_FLAT, 255, 60, 120, 200);
    zu_scn3d_createbox(scene, "head", 0, 0, 0, 9, 9, 9, 0, ZU_RENDER_FLAT, 255, 230, 200, 170);
    for (int k = 0; k < nbkey; k++) {
        zu_teng3dquatern b = {{0, -26.0f - (float)(k % 4), 0, 0, 0, 0, 1}};
        zu_teng3dquatern h = {{0, -62.0f - (float)(k % 4), 0, 0, 0, 0, 1}};
        zu_obj3d_insertquaternanim(zu_scn3d_getindexedobj3d(scene, 0), k, &b);
        zu_obj3d_insertquaternanim(zu_scn3d_getindexedobj3d(scene, 1), k, &h);
    }
    zu_scn3d_setquaternspeed(scene, 256);
    zu_scn3d_updatenbmaxanim(scene);
    zu_scn3d_check(scene);
    return scene;
}

// The level: an empty world, the walker model, n actors on a grid in front
// of the camera, all of class "walker" (already loaded, so the level needs
// no program of its own).
zu_tbase *makelevel(int n)
{
    zu_tbase *base = zu_base_new();
    zu_base_insertmodel(base, "walker");
    zu_tmodel *model = zu_base_getindexedmodel(base, 0);
    zu_model_insertskin(base, model, walkerscene(1));
    zu_model_insertanim(model, walkerscene(8), "stand");
    zu_model_insertanim(model, walkerscene(8), "walk");
    int side = 1;
    while (side * side < n)
        side++;
    for (int i = 0; i < n; i++) {
        float x = ((float)(i % side) - (float)side / 2) * 40.0f, z = -200.0f - (float)(i / side) * 40.0f;
        zu_base_insertactor(base, ("walker" + std::to_string(i)).c_str(), 0, x, 100.0f, z, 0, 0, 0);
        zu_actor_setclassname(zu_base_getindexedactor(base, i), "walker");
    }
    return base;
}

void BM_LevelFrame(benchmark::State &state)
{
    zu_benchengine engine(64 << 20);
    if (zu_velkoran_install(ZU_VELKORAN_EMBEDDEDGAME) == 0) {
        state.SkipWithError("the engine did not install");
        return;
    }
    zu_twex *c = zu_wextools_compiletext(wexclass, (int)strlen(wexclass), 1);
    zu_tbase *base = c != nullptr ? makelevel((int)state.range(0)) : nullptr;
    if (base != nullptr) zu_base_install(base);
    if (base == nullptr || !zu_base_isinstalled(base)) {
        state.SkipWithError("the level did not install");
    } else {
        for (auto _ : state) {
            zu_base_startmanage(base);
            zu_base_endmanage(base);
        }
        zu_base_uninstall(base);
    }
    zu_base_free(base);
    if (c != nullptr) zu_wex_freelink(c);
    zu_velkoran_uninstall();
    state.counters["per_actor_ns"] =
        benchmark::Counter((double)state.iterations() * (double)state.range(0),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Lua: entity tables and the same labels as functions, the engine calls as
// C functions over plain records.
struct tentity {
    float pos[3];
    int count;
};
std::vector<tentity> entities;

int l_getindexedactor(lua_State *L)
{
    lua_Integer k = luaL_checkinteger(L, 1);
    lua_pushlightuserdata(L, &entities[(size_t)k]);
    return 1;
}
int l_getpos(lua_State *L)
{
    auto *e = static_cast<tentity *>(lua_touserdata(L, 1));
    for (float p : e->pos)
        lua_pushnumber(L, p);
    return 3;
}
int l_setpos(lua_State *L)
{
    auto *e = static_cast<tentity *>(lua_touserdata(L, 1));
    for (int i = 0; i < 3; i++)
        e->pos[i] = (float)luaL_checknumber(L, i + 2);
    return 0;
}
int l_getanimcount(lua_State *L)
{
    auto *e = static_cast<tentity *>(lua_touserdata(L, 1));
    lua_pushinteger(L, e->count);
    return 1;
}

const char *const luasource = "sum = 0\n"
                              "local function manage(k, pass)\n"
                              "  local a = getindexedactor(k)\n"
                              "  local x, y, z = getpos(a)\n"
                              "  setpos(a, x + 0.01, y, z)\n"
                              "  return 0\n"
                              "end\n"
                              "local function display3d(k)\n"
                              "  local a = getindexedactor(k)\n"
                              "  sum = sum + getanimcount(a)\n"
                              "end\n"
                              "function frame(n)\n"
                              "  for k = 0, n - 1 do manage(k, 0) end\n"
                              "  for k = 0, n - 1 do display3d(k) end\n"
                              "end\n";

void BM_LuaLevelFrame(benchmark::State &state)
{
    int n = (int)state.range(0);
    entities.assign((size_t)n, tentity{{0, 100, 0}, 0});
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "getindexedactor", l_getindexedactor);
    lua_register(L, "getpos", l_getpos);
    lua_register(L, "setpos", l_setpos);
    lua_register(L, "getanimcount", l_getanimcount);
    if (luaL_dostring(L, luasource) != LUA_OK) {
        state.SkipWithError("the Lua program did not compile");
        lua_close(L);
        return;
    }
    for (auto _ : state) {
        lua_getglobal(L, "frame");
        lua_pushinteger(L, n);
        lua_call(L, 1, 0);
    }
    lua_close(L);
    state.counters["per_actor_ns"] = benchmark::Counter((double)state.iterations() * (double)n,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_LevelFrame)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaLevelFrame)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
