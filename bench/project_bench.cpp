// The project build on a generated project of 200 units of 300 lines each
// (every unit one class, every tenth including a shared header unit):
// built cold (every unit compiled), as the first build after the project
// opened, after a change of one unit, and with nothing changed (also with
// every unit in a file of its own, read again by each build). Beside
// them the same units compiled alone through the script tools' compile
// steps (what the build cannot do with less), the
// one changed unit compiled alone, and Lua 5.4's luaL_loadbuffer of
// equivalent sources. Goals: the cold build within 1.2x of the units
// compiled alone; the one-unit build at most 1.2x the compile of that unit.
#include <benchmark/benchmark.h>

#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_bench.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_winbox.h"

#include "../tests/zu_testwexgen.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int UNITS = 200, LINES = 300;

std::string unitname(int i) { return zu_testwexunitname(i); }

// One unit's text: the generator the compiler's byte pins use.
std::vector<std::string> wexunit(int u) { return zu_testwexunit(u, LINES); }

std::string luaunit(int u)
{
    std::string s = "local v0, v1, v2, v3, v4, v5, v6, v7 = 0, 0, 0, 0, 0, 0, 0, 0\n";
    for (int i = 9; i + 4 <= LINES; i += 4) {
        std::string v = "v" + std::to_string(i / 4 % 8);
        s += v + " = " + v + " + " + std::to_string((i + u) % 97) + "\n";
        s += "if " + v + " > 1000 then\n";
        s += v + " = " + v + " - 999\n";
        s += "end\n";
    }
    return s;
}

// The engine with the toolkit (the console the build prints to), the
// language, its tools and the generated project.
struct tproject {
    zu_benchengine engine{256 << 20, 0};
    zu_tbase *base = nullptr;
    tproject()
    {
        zu_winbox_install();
        zu_wex_install();
        zu_wextools_install();
        zu_baseed_install();
        int h = zu_baseed_insertbasic();
        zu_winbox_texteditorsetname(zu_baseed_getindexedbasic(h), "basic/shared.wxh");
        zu_winbox_texteditorinsertline(zu_baseed_getindexedbasic(h), "define SHARED,3", 0, 0, -1);
        for (int u = 0; u < UNITS; u++) {
            int i = zu_baseed_insertbasic();
            zu_twbtexteditor *d = zu_baseed_getindexedbasic(i);
            zu_winbox_texteditorsetname(d, unitname(u).c_str());
            for (const std::string &l : wexunit(u))
                zu_winbox_texteditorinsertline(d, l.c_str(), 0, 0, -1);
            zu_winbox_texteditorcrunch(d, 2);
            zu_baseed_basicsetflagcompile(i);
        }
        base = zu_base_new();
        zu_base_setname(base, "bench");
    }
    ~tproject()
    {
        zu_base_free(base);
        zu_baseed_freeproject();
        zu_baseed_uninstall();
        zu_wextools_uninstall();
        zu_wex_freeall();
        zu_winbox_uninstall();
    }
    bool built()
    {
        char line[ZU_WINBOX_CONSOLWIDTH + 1];
        zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 1, line, nullptr);
        return std::string(line) == "Operations done.";
    }
};

void BM_ProjectBuildCold(benchmark::State &state)
{
    tproject p;
    for (auto _ : state) {
        zu_baseed_recompileallbasic(p.base);
        if (!p.built()) {
            state.SkipWithError("the project did not build");
            break;
        }
    }
    state.counters["lines/s"] =
        benchmark::Counter((double)UNITS * LINES * (double)state.iterations(), benchmark::Counter::kIsRate);
}

// The first build after the project opened: every unit compiled, and
// every unit's text read from its packed document, nothing being kept yet
// from an earlier build. (The cold build above reads them from an earlier
// build once its first round has run.)
void BM_ProjectBuildFirst(benchmark::State &state)
{
    tproject p;
    for (auto _ : state) {
        state.PauseTiming();
        zu_baseed_forgetbuildtexts();
        for (int i = 0; i < ptr_tbaseed.nbbasic; i++)
            zu_baseed_basicsetflagrecompile(i);
        state.ResumeTiming();
        zu_baseed_compilebasic(p.base);
        if (!p.built()) {
            state.SkipWithError("the project did not build");
            break;
        }
    }
}

// The units compiled alone: each text already a memory file, included and
// compiled into a memory file as the build's compile stage does, without
// the scan, the documents' unpacking and packing, the linking and the
// packing of the program.
void BM_ProjectUnitsCompiledAlone(benchmark::State &state)
{
    tproject p;
    int first = (int)state.range(0), count = (int)state.range(1);
    for (int i = 0; i < ptr_tbaseed.nbbasic; i++) {
        void *buffer = nullptr;
        int32_t size = 0;
        zu_twbtexteditor *d = zu_baseed_getindexedbasic(i);
        zu_winbox_texteditorconverttobuffer(d, &buffer, &size);
        zu_filememory_directinstall(zu_winbox_texteditorgetname(d), buffer, size);
        zu_mem_dealloc(buffer);
    }
    zu_wextools_setflag(0);
    for (auto _ : state) {
        for (int u = first; u < first + count; u++) {
            zu_wextools_includewex(unitname(u).c_str());
            zu_filememory_directcreate("alone.wxx");
            zu_wextools_compilewex("alone.wxx");
            zu_filememory_uninstall("alone.wxx");
        }
        if (zu_wextools_getnberrorfound() != 0) {
            state.SkipWithError("a unit did not compile");
            break;
        }
    }
    for (int i = 0; i < ptr_tbaseed.nbbasic; i++)
        zu_filememory_uninstall(zu_winbox_texteditorgetname(zu_baseed_getindexedbasic(i)));
}

// Built once, then again each time round, one unit first marked changed
// when oneunit is set.
void buildagain(benchmark::State &state, tproject &p, bool oneunit)
{
    zu_baseed_compilebasic(p.base);
    int changed = oneunit ? zu_baseed_getnamedbasicindex(unitname(17).c_str()) : -1;
    for (auto _ : state) {
        if (changed >= 0) zu_baseed_basicsetflagrecompile(changed);
        zu_baseed_compilebasic(p.base);
        if (!p.built()) {
            state.SkipWithError("the project did not build");
            break;
        }
    }
}

// One unit changed: it alone is compiled, the 199 others are linked.
void BM_ProjectBuildOneUnit(benchmark::State &state)
{
    tproject p;
    buildagain(state, p, true);
}

// The one-unit build with the kernel's pack option laid down, as in the
// editor: the program is then packed at level 5, or at level 2 while the
// debug mode is on (its default in the editor). The benchmarks above run
// without the option, so that their program is stored unpacked.
void BM_ProjectBuildOneUnitPacked(benchmark::State &state)
{
    tproject p;
    zu_tfield *options = zu_field_new();
    zu_field_insertkey(options, "velkoran_pack", "5", "int1limit(0,5)");
    zu_sys_setfield(options);
    zu_sys_setdebugmode((int)state.range(0));
    buildagain(state, p, true);
    int size = 0;
    zu_base_getwxz(p.base, &size, nullptr);
    state.counters["program bytes"] = size;
    zu_sys_setdebugmode(0);
    zu_sys_setfield(nullptr);
    zu_field_free(options);
}

void BM_ProjectBuildNoChange(benchmark::State &state)
{
    tproject p;
    buildagain(state, p, false);
}

// Nothing changed in a project whose units all live in files beside it
// (autosave, as in created projects): every build reads every unit's file
// again and compares it with the unit's text.
void BM_ProjectBuildNoChangeAutosave(benchmark::State &state)
{
    tproject p;
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("zu_project_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "basic");
    tstr before = "";
    zu_file_getcurrentdirectory(before);
    zu_str_copy(ptr_tbaseed.workingdirectory, folder.string().c_str());
    zu_baseed_projectgotoworkingdirectory();
    zu_baseed_basicexportall();
    for (int i = 0; i < ptr_tbaseed.nbbasic; i++)
        zu_baseed_basicsetflagautosave(i);
    buildagain(state, p, false);
    zu_file_setcurrentdirectory(before);
    std::filesystem::remove_all(folder);
}

void BM_LuaLoadProject(benchmark::State &state)
{
    std::vector<std::string> sources;
    for (int u = 0; u < UNITS; u++)
        sources.push_back(luaunit(u));
    lua_State *L = luaL_newstate();
    for (auto _ : state) {
        for (const std::string &s : sources) {
            if (luaL_loadbuffer(L, s.data(), s.size(), "unit") != LUA_OK) {
                state.SkipWithError("a unit did not load");
                break;
            }
            lua_pop(L, 1);
        }
    }
    lua_close(L);
    state.counters["lines/s"] =
        benchmark::Counter((double)UNITS * LINES * (double)state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ProjectBuildCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectBuildFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectUnitsCompiledAlone)->ArgNames({"first", "units"})->Args({0, UNITS})->Args({17, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectBuildOneUnit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectBuildOneUnitPacked)->ArgName("debugmode")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectBuildNoChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectBuildNoChangeAutosave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaLoadProject)->Unit(benchmark::kMillisecond);
