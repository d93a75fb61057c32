// One frame of an installed level (start of management, the manage passes,
// controllers, animation clocks, the display with every actor posed and
// drawn by the software rasteriser in a room of the world build, no
// present) with N = 16, 64, 256 and 1024 actors of one model, each running
// a small "manage" label (three engine calls: find the actor, read and
// write its position) and a "display3d" label (two engine calls). Beside
// it, Lua 5.4 runs the same per-actor functions over the same actors,
// calling C functions as often, and draws each actor's skin as the level's
// display does. Per-actor cost is the frame time over N; the growth from N
// to 4N shows whether a frame stays linear in its actors.
#include <benchmark/benchmark.h>

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_bench.h"
#include "zu_eng3d.h"
#include "zu_model.h"
#include "zu_obj3d.h"
#include "zu_profile.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_velkoran.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_world3d.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstring>
#include <string>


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

// The level's world, from the world build: one room whose box holds the
// camera and every actor, a floor under the actors and a few pillars, so
// that the actors' sector is found, they are seen and drawn, and the room is
// drawn around them.
zu_tworld3d *makeworld()
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_createbox(scene, "sector_room", 0, 0, -700, 800, 400, 800, 0, ZU_RENDER_FLAT, 255, 90, 90, 100);
    zu_scn3d_createbox(scene, "floor", 0, 110, -700, 780, 10, 780, 0, ZU_RENDER_FLAT, 255, 90, 110, 70);
    for (int k = 0; k < 4; k++)
        zu_scn3d_createbox(scene, ("pillar" + std::to_string(k)).c_str(), (k % 2) ? 700.0f : -700.0f, 0,
                           (k / 2) ? -1400.0f : -100.0f, 30, 100, 30, 0, ZU_RENDER_FLAT, 255, 200, 190, 160);
    return zu_world3d_build("bench", scene);
}

// The level: a world of one room, the walker model, n actors on a grid in
// front of the camera, all of class "walker" (already loaded, so the level
// needs no program of its own).
zu_tbase *makelevel(int n)
{
    zu_tbase *base = zu_base_new();
    zu_base_insertworld3d(base, makeworld());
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

// The engine as the demo runs it (the software back end draws, the
// profiler's panel stays off) with the level of n actors installed; run
// calls frame() once untimed, so that the actors are seen in the sectors
// the frame before rendered, then once per iteration.
class tbenchlevel {
  public:
    explicit tbenchlevel(int n) : engine(64 << 20)
    {
        if (zu_velkoran_install(ZU_VELKORAN_EMBEDDEDGAME) == 0) return;
        installed = true;
        zu_profile_disable();
        zu_eng3d_install(0, 2000);
        wexclass_ = zu_wextools_compiletext(wexclass, (int)strlen(wexclass), 1);
        if (wexclass_ != nullptr) base = makelevel(n);
        if (base != nullptr) zu_base_install(base);
    }
    ~tbenchlevel()
    {
        if (base != nullptr && zu_base_isinstalled(base)) zu_base_uninstall(base);
        zu_base_free(base);
        if (wexclass_ != nullptr) zu_wex_freelink(wexclass_);
        if (!installed) return;
        zu_eng3d_uninstall();
        zu_velkoran_uninstall();
    }
    tbenchlevel(const tbenchlevel &) = delete;
    tbenchlevel &operator=(const tbenchlevel &) = delete;

    zu_tbase *base = nullptr;
    bool ready() const { return base != nullptr && zu_base_isinstalled(base); }

    template <typename F> void run(benchmark::State &state, F frame)
    {
        if (!ready()) {
            state.SkipWithError("the level did not install");
            return;
        }
        frame();
        for (auto _ : state)
            frame();
        // The frame is real work only when the actors were drawn.
        int visible = 0;
        for (int i = 0; i < zu_base_getnbactor(base); i++)
            visible += (zu_base_getindexedactor(base, i)->flags & ZU_ACTOR_VISIBLE) != 0;
        state.counters["visible"] = visible;
        if (visible == 0) state.SkipWithError("no actor was drawn");
        state.counters["per_actor_ns"] =
            benchmark::Counter((double)state.iterations() * (double)state.range(0),
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

  private:
    zu_benchengine engine;
    bool installed = false;
    zu_twex *wexclass_ = nullptr;
};

void BM_LevelFrame(benchmark::State &state)
{
    tbenchlevel level((int)state.range(0));
    level.run(state, [&] {
        zu_base_startmanage(level.base);
        zu_base_endmanage(level.base);
    });
}

// Lua: the same labels as functions over the same level's actors, calling C
// functions as often, and a C function that poses and draws an actor's skin
// as the level's display does (its level of detail, place and play state):
// the world's display opened and closed around them. What the engine adds
// per actor beside that is its frame: visibility, the animation clock,
// controllers, sound and the class labels' machine.
zu_tbase *luabase = nullptr;

int l_getindexedactor(lua_State *L)
{
    lua_Integer k = luaL_checkinteger(L, 1);
    lua_pushlightuserdata(L, zu_base_getindexedactor(luabase, (int)k));
    return 1;
}
int l_getpos(lua_State *L)
{
    auto *a = static_cast<zu_tactor *>(lua_touserdata(L, 1));
    for (float p : a->pos)
        lua_pushnumber(L, p);
    return 3;
}
int l_setpos(lua_State *L)
{
    auto *a = static_cast<zu_tactor *>(lua_touserdata(L, 1));
    for (int i = 0; i < 3; i++)
        a->pos[i] = (float)luaL_checknumber(L, i + 2);
    return 0;
}
int l_getanimcount(lua_State *L)
{
    auto *a = static_cast<zu_tactor *>(lua_touserdata(L, 1));
    lua_pushinteger(L, zu_actor_getanimcount(a));
    return 1;
}
int l_draw(lua_State *L)
{
    auto *a = static_cast<zu_tactor *>(lua_touserdata(L, 1));
    zu_skin_process(a->model->skin.get(), luabase->world.get(), 0, a->pos[0], a->pos[1], a->pos[2], a->ang[0],
                    a->ang[1], a->ang[2], nullptr, nullptr, 0, nullptr, a->lastcount, a->blendcount, 1.0f, 2);
    a->flags |= ZU_ACTOR_VISIBLE;
    return 0;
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
                              "  draw(a)\n"
                              "end\n"
                              "function frame(n)\n"
                              "  for k = 0, n - 1 do manage(k, 0) end\n"
                              "  for k = 0, n - 1 do display3d(k) end\n"
                              "end\n";

void BM_LuaLevelFrame(benchmark::State &state)
{
    int n = (int)state.range(0);
    tbenchlevel level(n);
    luabase = level.base;
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "getindexedactor", l_getindexedactor);
    lua_register(L, "getpos", l_getpos);
    lua_register(L, "setpos", l_setpos);
    lua_register(L, "getanimcount", l_getanimcount);
    lua_register(L, "draw", l_draw);
    if (luaL_dostring(L, luasource) != LUA_OK) {
        state.SkipWithError("the Lua program did not compile");
        lua_close(L);
        return;
    }
    level.run(state, [&] {
        zu_tbase *base = level.base;
        zu_tworld3d *world = base->world.get();
        zu_world3d_setcamera(world, base->camerapos[0], base->camerapos[1], base->camerapos[2], base->cameraang[0],
                             base->cameraang[1], base->cameraang[2]);
        zu_world3d_startdisplay(world, base->time);
        lua_getglobal(L, "frame");
        lua_pushinteger(L, n);
        lua_call(L, 1, 0);
        zu_world3d_enddisplay(world, 1);
    });
    lua_close(L);
    luabase = nullptr;
}

} // namespace

BENCHMARK(BM_LevelFrame)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaLevelFrame)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
