// The Wex machine against Lua 5.4 embedded, on the same algorithms written
// in both languages: recursive fib(27), 500 x 500 nested integer loops,
// 200,000 float steps, string building, an insertion sort and a selection
// sort of 400 numbers written in the language. Each
// program is compiled once; a run is one call of it. Both give the same
// result, checked before timing. The machine runs in debug mode 0, the
// game's, and 1, the mode of the console, the editors and the tools. Then compile speed: a generated source of
// n lines through the engine's compiler beside luaL_loadbuffer of the same
// program in Lua, at two sizes to show how the time grows, and general
// code of small functions at three sizes, with and without the standard
// header.
#include <benchmark/benchmark.h>

#include "zu_bench.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_winbox.h"

#include "../tests/zu_testwexgen.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstring>
#include <string>

namespace {

struct tprogram {
    const char *name;
    const char *wex;
    const char *lua; // defines run(), which returns the result
    int tolerance;   // float32 against Lua's doubles
};

const tprogram programs[] = {
    {"Fib",
     "declarefunction int,fib,int,n\n"
     "dim r,int\n"
     "r = fib(27)\n"
     "end r\n"
     "function fib,n\n"
     "dim a,int\n"
     "dim b,int\n"
     "if n, <, 2\n"
     "return n\n"
     "endif\n"
     "a = n - 1\n"
     "a = fib(a)\n"
     "b = n - 2\n"
     "b = fib(b)\n"
     "a = a + b\n"
     "return a\n"
     "endfunction\n",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "function run() return fib(27) end\n",
     0},
    {"NestedLoops",
     "dim i,int\ndim j,int\ndim s,int\ndim t,int\n"
     "s = 0\n"
     "for i, 0, ==, 500, 1\n"
     "for j, 0, ==, 500, 1\n"
     "t = i * j\n"
     "t = t & 7\n"
     "s = s + t\n"
     "next\n"
     "next\n"
     "end s\n",
     "function run() local s = 0 for i = 0, 499 do for j = 0, 499 do s = s + ((i * j) & 7) end end return s end\n", 0},
    {"FloatArithmetic",
     "dim i,int\ndim x,float\ndim r,int\n"
     "x = 0.0\n"
     "for i, 0, ==, 200000, 1\n"
     "x = x * 0.999 + 1.5\n"
     "next\n"
     "r = x\n"
     "end r\n",
     "function run() local x = 0.0 for i = 1, 200000 do x = x * 0.999 + 1.5 end return math.floor(x) end\n", 2},
    {"StringBuilding",
     "dim s,string\ndim i,int\ndim k,int\ndim n,int\n"
     "for k, 0, ==, 200, 1\n"
     "zu_str_clear s\n"
     "for i, 0, ==, 40, 1\n"
     "zu_str_appenddec s, i\n"
     "zu_str_appendchar s, 44\n"
     "next\n"
     "next\n"
     "n = zu_str_getsize(s)\n"
     "end n\n",
     "function run() local s for k = 1, 200 do s = '' for i = 0, 39 do s = s .. i .. ',' end end return #s end\n", 0},
    {"InsertionSort",
     "dim s,string\ndim p,long\ndim i,int\ndim j,int\ndim k,int\ndim v,int\ndim w,int\ndim seed,int\ndim at,int\n"
     "mov p,s\n"
     "seed = 7\n"
     "for i, 0, ==, 128, 1\n"
     "seed = seed * 75 + 74\n"
     "seed = seed % 65537\n"
     "at = i * 4\n"
     "pokeint32 p, at, seed\n"
     "next\n"
     "for i, 1, ==, 128, 1\n"
     "at = i * 4\n"
     "peekint32 p, at\n"
     "v = $d0\n"
     "j = i - 1\n"
     "k = 1\n"
     "while k, ==, 1\n"
     "k = 0\n"
     "if j, >=, 0\n"
     "at = j * 4\n"
     "peekint32 p, at\n"
     "w = $d0\n"
     "if w, >, v\n"
     "at = at + 4\n"
     "pokeint32 p, at, w\n"
     "j = j - 1\n"
     "k = 1\n"
     "endif\n"
     "endif\n"
     "wend\n"
     "at = j + 1\n"
     "at = at * 4\n"
     "pokeint32 p, at, v\n"
     "next\n"
     "peekint32 p, 508\n"
     "end $d0\n",
     "function run()\n"
     "  local a, seed = {}, 7\n"
     "  for i = 0, 127 do seed = (seed * 75 + 74) % 65537 a[i] = seed end\n"
     "  for i = 1, 127 do\n"
     "    local v, j = a[i], i - 1\n"
     "    while j >= 0 and a[j] > v do a[j + 1] = a[j] j = j - 1 end\n"
     "    a[j + 1] = v\n"
     "  end\n"
     "  return a[127]\n"
     "end\n",
     0},
    {"SelectionSort",
     "dim p,long\ndim i,int\ndim j,int\ndim m,int\ndim v,int\ndim w,int\ndim seed,int\ndim at,int\n"
     "callcfunction zu_mem_alloc, 1600\n"
     "p = $a0\n"
     "seed = 7\n"
     "for i, 0, ==, 400, 1\n"
     "seed = seed * 75 + 74\n"
     "seed = seed % 65537\n"
     "at = i * 4\n"
     "pokeint32 p, at, seed\n"
     "next\n"
     "for i, 0, ==, 399, 1\n"
     "m = i\n"
     "at = i * 4\n"
     "peekint32 p, at\n"
     "v = $d0\n"
     "j = i + 1\n"
     "while j, <, 400\n"
     "at = j * 4\n"
     "peekint32 p, at\n"
     "w = $d0\n"
     "if w, <, v\n"
     "m = j\n"
     "v = w\n"
     "endif\n"
     "j = j + 1\n"
     "wend\n"
     "at = i * 4\n"
     "peekint32 p, at\n"
     "w = $d0\n"
     "pokeint32 p, at, v\n"
     "at = m * 4\n"
     "pokeint32 p, at, w\n"
     "next\n"
     "peekint32 p, 1596\n"
     "v = $d0\n"
     "peekint32 p, 0\n"
     "v = v + $d0\n"
     "callcfunction zu_mem_dealloc, p\n"
     "end v\n",
     "function run()\n"
     "  local a, seed = {}, 7\n"
     "  for i = 0, 399 do seed = (seed * 75 + 74) % 65537 a[i] = seed end\n"
     "  for i = 0, 398 do\n"
     "    local m, v = i, a[i]\n"
     "    for j = i + 1, 399 do local w = a[j] if w < v then m = j v = w end end\n"
     "    a[m] = a[i] a[i] = v\n"
     "  end\n"
     "  return a[399] + a[0]\n"
     "end\n",
     0},
};

// The engine with the language and its tools, for one benchmark. The
// first heap holds a 20,000-line compile with its kept source, so that no
// compile pays for growing the heap again.
struct twexengine {
    zu_benchengine engine;
    explicit twexengine(int debugmode = 0) : engine(256 << 20, debugmode)
    {
        zu_winbox_install();
        zu_wex_install();
        zu_wextools_install();
    }
    ~twexengine()
    {
        zu_wextools_uninstall();
        zu_wex_freeall();
        zu_winbox_uninstall();
    }
};

zu_twex *compile(const char *source) { return zu_wextools_compiletext(source, (int)strlen(source), 1); }

int32_t runwex(zu_twex *c)
{
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    return zu_wex_getvariabledresult();
}

lua_State *newlua(const char *source)
{
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, source) != LUA_OK) {
        lua_close(L);
        return nullptr;
    }
    return L;
}

int64_t runlua(lua_State *L)
{
    lua_getglobal(L, "run");
    lua_call(L, 0, 1);
    int64_t r = (int64_t)lua_tonumber(L, -1);
    lua_pop(L, 1);
    return r;
}

void BM_WexRun(benchmark::State &state, const tprogram *p)
{
    twexengine e((int)state.range(0));
    zu_twex *c = compile(p->wex);
    lua_State *L = newlua(p->lua);
    if (c == nullptr || L == nullptr) {
        state.SkipWithError("a program did not compile");
        if (L != nullptr) lua_close(L);
        return;
    }
    int32_t expected = (int32_t)runlua(L);
    lua_close(L);
    int32_t got = runwex(c);
    if (got < expected - p->tolerance || got > expected + p->tolerance) {
        state.SkipWithError("the Wex program's result differs from Lua's");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(runwex(c));
}

void BM_LuaRun(benchmark::State &state, const tprogram *p)
{
    lua_State *L = newlua(p->lua);
    if (L == nullptr) {
        state.SkipWithError("the program did not compile");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(runlua(L));
    lua_close(L);
}

// n lines of the same program in both languages: counters that change by
// turns, with a test every fourth line.
std::string wexsource(int n)
{
    std::string s;
    for (int v = 0; v < 8; v++)
        s += "dim v" + std::to_string(v) + ",int\n";
    for (int i = 8; i + 4 <= n; i += 4) {
        std::string v = "v" + std::to_string(i / 4 % 8);
        s += v + " = " + v + " + " + std::to_string(i % 97) + "\n";
        s += "if " + v + ", >, 1000\n";
        s += v + " = " + v + " - 999\n";
        s += "endif\n";
    }
    return s;
}

std::string luasource(int n)
{
    std::string s = "local v0, v1, v2, v3, v4, v5, v6, v7 = 0, 0, 0, 0, 0, 0, 0, 0\n";
    for (int i = 8; i + 4 <= n; i += 4) {
        std::string v = "v" + std::to_string(i / 4 % 8);
        s += v + " = " + v + " + " + std::to_string(i % 97) + "\n";
        s += "if " + v + " > 1000 then\n";
        s += v + " = " + v + " - 999\n";
        s += "end\n";
    }
    return s;
}

// In debug mode 1, the tools' mode, the compiler also keeps the source
// inside the class. Compiles the source once an iteration, through the
// script tools (which load the standard header first) or the bare compiler.
void wexcompiles(benchmark::State &state, const std::string &source, int lines, bool header)
{
    for (auto _ : state) {
        zu_twex *c;
        if (header) {
            c = zu_wextools_compiletext(source.data(), (int)source.size(), 1);
        } else {
            zu_wex_precompile(zu_winbox_texteditorcreatefrombuffer(source.data(), (int)source.size()));
            c = zu_wex_finishprecompilation();
        }
        if (c == nullptr) {
            state.SkipWithError("the source did not compile");
            break;
        }
        // Freeing the class is not compiling it (Lua's chunk is collected
        // later too), and a freed class's variables shrink their arrays one
        // by one, each shrink paying for the heap block that follows.
        state.PauseTiming();
        zu_wex_freelink(c);
        state.ResumeTiming();
    }
    state.counters["lines/s"] =
        benchmark::Counter((double)lines * (double)state.iterations(), benchmark::Counter::kIsRate);
}

// Lua's peer: the same lines loaded (not run) once an iteration.
void lualoads(benchmark::State &state, const std::string &source, int lines)
{
    lua_State *L = luaL_newstate();
    for (auto _ : state) {
        if (luaL_loadbuffer(L, source.data(), source.size(), "bench") != LUA_OK) {
            state.SkipWithError("the source did not compile");
            break;
        }
        lua_pop(L, 1);
    }
    lua_close(L);
    state.counters["lines/s"] =
        benchmark::Counter((double)lines * (double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_WexCompile(benchmark::State &state)
{
    twexengine e((int)state.range(1));
    int n = (int)state.range(0);
    wexcompiles(state, wexsource(n), n, false);
}

void BM_LuaCompile(benchmark::State &state)
{
    int n = (int)state.range(0);
    lualoads(state, luasource(n), n);
}

// General code: functions of 17 lines with parameters, locals, arithmetic,
// an if/else, a for loop and a call (the generator the compiler's byte pins
// use), with or without the standard header loaded first as the script
// tools do, in debug mode 0 (the game's) or 1 (the tools'). Lua's peer is
// the same functions in Lua.
void BM_WexCompileGeneral(benchmark::State &state)
{
    twexengine e((int)state.range(2));
    int n = (int)state.range(0);
    wexcompiles(state, zu_testwexgeneral(n), n, state.range(1) != 0);
}

void BM_LuaCompileGeneral(benchmark::State &state)
{
    int n = (int)state.range(0);
    lualoads(state, zu_testluageneral(n), n);
}

int registerall()
{
    for (const tprogram &p : programs) {
        benchmark::RegisterBenchmark((std::string("BM_WexRun") + p.name).c_str(), BM_WexRun, &p)
            ->ArgName("debug")
            ->Arg(0)
            ->Arg(1)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_LuaRun") + p.name).c_str(), BM_LuaRun, &p)
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}

const int registered = registerall();

} // namespace

BENCHMARK(BM_WexCompile)
    ->ArgNames({"lines", "debug"})
    ->ArgsProduct({{2000, 20000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaCompile)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WexCompileGeneral)
    ->ArgNames({"lines", "header", "debug"})
    ->ArgsProduct({{1000, 4000, 16000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaCompileGeneral)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
