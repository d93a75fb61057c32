// One frame of N walking automats (N = 16 to 1024) at constant density on a
// plane: each pushes the others it touches, walks, turns and is tested
// against the level. The push and the level sweeps visit only the actors
// near them, through the level's actor index; beside it the same frame with
// both walking every actor for every query (AllPairs). Before timing, both
// walks run the same seeded crowd for 200 frames and must leave every actor
// at the same position, bit for bit (the benchmark fails otherwise). The
// growth from N/4 to N automats (counter growth) shows whether a frame stays
// linear in its automats: the goal is at most 4.5 from 256 to 1024, and the
// indexed frame fails when it grows more. The push alone and each actor's
// own collision test (the sweeps) are timed as well.
//
// The fighting frame (BM_AutomatFightFrame): the same crowd in two hostile
// families, aggressive, each set on its neighbour of the other family,
// running at it and fighting; every fourth automat first runs 144 units
// along x and z, towards the crowd's middle, by a movetopos message through
// a grid graph of the level, routing round the others it bumps (the same
// errand at every crowd size, so that the work per automat stays alike);
// the first actor is a player walking ahead. Its counters give the growth
// from N/4 to N and the route look-ups per frame (nearest node searches and
// next hops).
#include <benchmark/benchmark.h>

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_base.h"
#include "zu_bench.h"
#include "zu_model.h"
#include "zu_pathfind.h"
#include "zu_player.h"
#include "zu_scn3d.h"
#include "zu_sys.h"
#include "zu_velkoran.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <time.h>
#include <vector>

namespace {

zu_tscn3d *bodyscene()
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_createbox(scene, "body", 0, 0, 0, 14, 26, 10, 0, ZU_RENDER_FLAT, 255, 60, 120, 200);
    zu_scn3d_updatenbmaxanim(scene);
    zu_scn3d_check(scene);
    return scene;
}

// n actors 24 units apart on a square (radius 10: neighbours touch once
// they turn toward each other), each with an enabled automat walking at
// 0.05 units per ms with a heading of its own.
zu_tbase *makelevel(int n)
{
    zu_tbase *base = zu_base_new();
    zu_base_insertmodel(base, "walker");
    zu_tmodel *model = zu_base_getindexedmodel(base, 0);
    zu_model_insertskin(base, model, bodyscene());
    zu_model_insertanim(model, bodyscene(), "walk");
    zu_model_insertgroupanim(model, "walk", 0);
    int side = 1;
    while (side * side < n)
        side++;
    for (int i = 0; i < n; i++) {
        float x = (float)(i % side) * 24.0f, z = -(float)(i / side) * 24.0f;
        zu_base_insertactor(base, ("walker" + std::to_string(i)).c_str(), 0, x, 100.0f, z, 0, 0, 0);
    }
    return base;
}

// The automats' start: positions, headings, states and the generator.
void startcrowd(zu_tbase *base)
{
    zu_sys_initrandom(2024);
    int n = zu_base_getnbactor(base), side = 1;
    while (side * side < n)
        side++;
    for (int i = 0; i < n; i++) {
        zu_tactor *actor = zu_base_getindexedactor(base, i);
        actor->pos[0] = (float)(i % side) * 24.0f;
        actor->pos[1] = 100.0f;
        actor->pos[2] = -(float)(i / side) * 24.0f;
        // The collision test sweeps from where the last one ended.
        memcpy(actor->colpos, actor->pos, sizeof actor->pos);
        memcpy(actor->lastpos, actor->pos, sizeof actor->pos);
        actor->colcylinder[0] = 100.0f;
        actor->colcylinder[1] = 10.0f;
        actor->colid = 1;
        actor->flags = ZU_ACTOR_DISPLAYED;
        actor->animevent = 0;
        int heading = (i * 2731) & 8191;
        actor->ang[0] = actor->ang[2] = 0;
        actor->ang[1] = heading;
        zu_tautomat *a = actor->automat ? actor->automat.get() : zu_actor_createautomat(actor);
        zu_automat_setang(a, 0, heading, 0);
        zu_automat_enable(a);
        a->speedwalk = 0.05f;
        a->speedrot = 0.5f;
        a->inertiax = a->inertiaz = 0.0f;
        // A group already playing draws no member: the first frame draws.
        a->currentgroupanim = a->nextgroupanim = -2;
        a->state = ZU_AUTOMAT_WALK;
    }
}

void frame(zu_tbase *base)
{
    int n = zu_base_getnbactor(base);
    for (int i = 0; i < n; i++)
        zu_automat_manage(zu_base_getindexedactor(base, i)->automat.get());
}

std::vector<float> positions(zu_tbase *base)
{
    std::vector<float> p;
    for (int i = 0; i < zu_base_getnbactor(base); i++) {
        zu_tactor *actor = zu_base_getindexedactor(base, i);
        p.insert(p.end(), actor->pos, actor->pos + 3);
    }
    return p;
}

// The crowd as 200 frames left it.
void settle(zu_tbase *base)
{
    startcrowd(base);
    for (int f = 0; f < 200; f++)
        frame(base);
}

// 200 seeded frames with either walk: the same positions, bit for bit.
bool samewalks(zu_tbase *base)
{
    std::vector<float> grid, all;
    for (int allpairs = 0; allpairs < 2; allpairs++) {
        zu_automat_setpushallpairs(allpairs);
        settle(base);
        (allpairs ? all : grid) = positions(base);
    }
    zu_automat_setpushallpairs(0);
    return grid.size() == all.size() && memcmp(grid.data(), all.data(), grid.size() * sizeof(float)) == 0;
}

// A crowd of state.range(0) automats installed on the engine, handed to
// body, then taken down; the counter gives the time per automat.
template <typename F> void withcrowd(benchmark::State &state, F body)
{
    zu_benchengine engine(64 << 20);
    if (zu_velkoran_install(ZU_VELKORAN_EMBEDDEDGAME) == 0) {
        state.SkipWithError("the engine did not install");
        return;
    }
    zu_sys_forcetimer(30.0f);
    zu_tbase *base = makelevel((int)state.range(0));
    zu_base_install(base);
    if (!zu_base_isinstalled(base))
        state.SkipWithError("the level did not install");
    else
        body(base);
    if (zu_base_isinstalled(base)) zu_base_uninstall(base);
    zu_base_free(base);
    zu_sys_forcetimer(0.0f);
    zu_velkoran_uninstall();
    state.counters["per_automat_ns"] = benchmark::Counter((double)state.iterations() * (double)state.range(0),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The processor time of this thread: the machine may be busy with others.
double threadns()
{
    timespec t = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

// Processor nanoseconds per frame by crowd size, for each walk.
std::map<int64_t, double> &frametimes(bool allpairs)
{
    static std::map<int64_t, double> t[2];
    return t[allpairs ? 1 : 0];
}

constexpr double GROWTHGOAL = 4.5; // from 256 to 1024 automats
constexpr int WALK = 100;          // frames timed from each start of the crowd

void run(benchmark::State &state, bool allpairs)
{
    withcrowd(state, [&](zu_tbase *base) {
        if (!samewalks(base)) {
            state.SkipWithError("the index's pushes and sweeps differ from the full walk's");
            return;
        }
        zu_automat_setpushallpairs(allpairs ? 1 : 0);
        // Every crowd size is timed over the same stretch of its walk: the
        // crowd thins out as it walks, so frames counted from one start for
        // as long as the timer wants would compare a thinned small crowd
        // with a dense large one.
        int frame_in_walk = WALK;
        for (auto _ : state) {
            if (frame_in_walk == WALK) {
                state.PauseTiming();
                startcrowd(base);
                frame_in_walk = 0;
                state.ResumeTiming();
            }
            frame(base);
            frame_in_walk++;
        }
        // The growth: the processor time of the walk's frames, the least of
        // a few walks (other work on the machine only ever adds to it).
        double best = 0.0;
        for (int walk = 0; walk < 5; walk++) {
            startcrowd(base);
            double t0 = threadns();
            for (int f = 0; f < WALK; f++)
                frame(base);
            double ns = (threadns() - t0) / WALK;
            if (walk == 0 || ns < best) best = ns;
        }
        zu_automat_setpushallpairs(0);
        // The benchmark library runs each crowd size more than once (to
        // find its iteration count, and for each repetition): the least of
        // all its runs, for the same reason.
        int64_t n = state.range(0);
        auto known = frametimes(allpairs).find(n);
        if (known != frametimes(allpairs).end() && known->second > 0.0 && known->second < best) best = known->second;
        frametimes(allpairs)[n] = best;
        auto quarter = frametimes(allpairs).find(n / 4);
        if (quarter == frametimes(allpairs).end() || quarter->second <= 0.0) return;
        double growth = best / quarter->second;
        state.counters["growth"] = growth;
        if (!allpairs && n == 1024 && growth > GROWTHGOAL) {
            fprintf(stderr, "automat frame growth from 256 to 1024: %.2f\n", growth);
            state.SkipWithError("a frame of 1024 automats costs more than 4.5 times one of 256");
        }
    });
}

// The push alone, every automat's in turn, over the crowd as 200 frames
// left it.
void runpush(benchmark::State &state, bool allpairs)
{
    withcrowd(state, [&](zu_tbase *base) {
        settle(base);
        zu_automat_setpushallpairs(allpairs ? 1 : 0);
        int n = zu_base_getnbactor(base);
        for (auto _ : state) {
            // As in the level's controller pass, where the index serves.
            zu_tactorgridscope round(base, nullptr);
            for (int i = 0; i < n; i++)
                zu_automat_push(zu_base_getindexedactor(base, i));
        }
        zu_automat_setpushallpairs(0);
    });
}

// Each actor's own collision test, every automat's in turn, over the
// crowd as 200 frames left it: the level sweeps' visit of the actors. The
// walkers' model stops no sweep (the sweeps then pass the actors over), so
// its cylinder is tested here, as a level whose actors block one another
// has it.
void runsweep(benchmark::State &state, bool allpairs)
{
    withcrowd(state, [&](zu_tbase *base) {
        settle(base);
        zu_tmodel *model = zu_base_getindexedmodel(base, 0);
        model->flags |= ZU_MODEL_CYLINDERCOLLISION;
        zu_automat_setpushallpairs(allpairs ? 1 : 0);
        int n = zu_base_getnbactor(base);
        for (auto _ : state) {
            zu_tactorgridscope round(base, nullptr);
            for (int i = 0; i < n; i++) {
                zu_tactor *actor = zu_base_getindexedactor(base, i);
                zu_tautomat *a = actor->automat.get();
                zu_actor_testcol2d(actor, actor->colid, a->colposition, a->colcylinder, a->colsphere);
            }
        }
        model->flags &= ~ZU_MODEL_CYLINDERCOLLISION;
        zu_automat_setpushallpairs(0);
    });
}

// A grid graph over the crowd's square, nodes 96 apart, linked to their
// four neighbours both ways, with its way table; the caller frees it (the
// level is installed already and takes no graph).
zu_tpathfind *makegrid(zu_tbase *base)
{
    int n = zu_base_getnbactor(base), side = 1;
    while (side * side < n)
        side++;
    int cells = (side * 24) / 96 + 2;
    zu_tpathfind *graph = zu_pathfind_new();
    for (int j = 0; j < cells; j++)
        for (int i = 0; i < cells; i++) {
            zu_pathfind_insertnode(graph);
            int k = zu_pathfind_getnbnode(graph) - 1;
            zu_pathfind_setnodepos(graph, k, (float)i * 96.0f, 20.0f, -(float)j * 96.0f);
            zu_pathfind_setnoderadius(graph, k, 90.0f);
        }
    for (int j = 0; j < cells; j++)
        for (int i = 0; i < cells; i++) {
            int k = j * cells + i;
            if (i + 1 < cells) {
                zu_pathfind_linknode(graph, k, k + 1, 30.0f);
                zu_pathfind_linknode(graph, k + 1, k, 30.0f);
            }
            if (j + 1 < cells) {
                zu_pathfind_linknode(graph, k, k + cells, 30.0f);
                zu_pathfind_linknode(graph, k + cells, k, 30.0f);
            }
        }
    zu_pathfind_buildway(graph);
    return graph;
}

// The walking crowd's start made a fight: two hostile families in turn,
// aggressive, full life, no target or message left from the last walk;
// every fourth automat sent 144 units each way towards the middle by the
// graph; actor 0 a player walking ahead.
void startfight(zu_tbase *base, zu_tpathfind *graph)
{
    startcrowd(base);
    int n = zu_base_getnbactor(base), side = 1;
    while (side * side < n)
        side++;
    const float far = (float)side * 24.0f;
    for (int i = 0; i < n; i++) {
        zu_tactor *actor = zu_base_getindexedactor(base, i);
        zu_tautomat *a = actor->automat.get();
        while (zu_actor_getnbmessage(actor) > 0)
            zu_actor_popmessage(actor, -1);
        zu_automat_setfamily(a, i & 1);
        zu_automat_setflagagressive(a);
        zu_automat_setpathfind(a, graph);
        // Each goes for its neighbour of the other family, as a script
        // would pair them: the search by sight would send a whole family
        // after the first foe in array order and pile the crowd up there.
        zu_automat_settarget(a, (i ^ 1) < n ? zu_base_getindexedactor(base, i ^ 1)->automat.get() : nullptr);
        zu_automat_setlife(a, 255.0f);
        a->speedrun = 0.05f;
        a->distancetargetfight = 30.0f;
        a->flag &= ~ZU_AUTOMAT_FIRSTHOP;
        if (i % 4 == 3) {
            zu_tbasemessage *m = zu_actor_pushmessage(actor, ZU_AUTOMAT_MSGMOVETOPOS, 0, ptr_tglobalautomat.messageid);
            zu_actor_writemessagefloat(m, 0, actor->pos[0] + (actor->pos[0] < 0.5f * far ? 144.0f : -144.0f));
            zu_actor_writemessagefloat(m, 1, 100.0f);
            zu_actor_writemessagefloat(m, 2, actor->pos[2] + (actor->pos[2] > -0.5f * far ? -144.0f : 144.0f));
            zu_actor_writemessagefloat(m, 3, 20.0f);
            zu_actor_writemessageint(m, 4, -1);
            zu_actor_writemessagevoid(m, 5, graph);
            zu_actor_writemessageint(m, 7, 1);
        }
    }
    zu_tactor *hero = zu_base_getindexedactor(base, 0);
    zu_tplayer *player = zu_automat_getptrplayer(hero->automat.get());
    if (player == nullptr) player = zu_actor_createplayer(hero);
    zu_player_setstate(player, ZU_PLAYER_STANDARD);
    zu_player_setkeyup(player, 1);
}

// One frame of the fight: every automat, and the player after its automat
// as the level's controller pass runs them.
void fightframe(zu_tbase *base)
{
    zu_tactorgridscope round(base, nullptr);
    int n = zu_base_getnbactor(base);
    for (int i = 0; i < n; i++) {
        zu_tautomat *a = zu_base_getindexedactor(base, i)->automat.get();
        zu_automat_manage(a);
        if (zu_tplayer *p = zu_automat_getptrplayer(a)) zu_player_manage(p);
    }
}

std::map<int64_t, double> &fighttimes()
{
    static std::map<int64_t, double> t;
    return t;
}

void BM_AutomatFightFrame(benchmark::State &state)
{
    withcrowd(state, [&](zu_tbase *base) {
        // Families live as long as the automats: made once they exist.
        startcrowd(base);
        zu_automat_insertfamily();
        zu_automat_insertfamily();
        zu_automat_setfamilyflag(0, 1, 3);
        zu_automat_setfamilyflag(1, 0, 3);
        zu_tpathfind *graph = makegrid(base);
        int frame_in_walk = WALK;
        for (auto _ : state) {
            if (frame_in_walk == WALK) {
                state.PauseTiming();
                startfight(base, graph);
                frame_in_walk = 0;
                state.ResumeTiming();
            }
            fightframe(base);
            frame_in_walk++;
        }
        double best = 0.0;
        uint32_t lookups = 0;
        int fighting = 0, routing = 0, hunting = 0;
        for (int walk = 0; walk < 5; walk++) {
            startfight(base, graph);
            uint32_t before = ptr_tglobalautomat.nbroutelookup;
            double t0 = threadns();
            for (int f = 0; f < WALK; f++)
                fightframe(base);
            double ns = (threadns() - t0) / WALK;
            lookups = ptr_tglobalautomat.nbroutelookup - before;
            if (walk == 0 || ns < best) best = ns;
        }
        for (int i = 0; i < zu_base_getnbactor(base); i++) {
            zu_tautomat *a = zu_base_getindexedactor(base, i)->automat.get();
            fighting += a->state == ZU_AUTOMAT_FIGHT || zu_automat_getlife(a) < 255.0f;
            routing += zu_actor_getnbmessage(a->actor.get()) > 0;
            hunting += zu_automat_gettarget(a) != nullptr;
        }
        int64_t n = state.range(0);
        state.counters["route_lookups_per_frame"] = (double)lookups / WALK;
        state.counters["fighting_or_hurt"] = fighting;
        state.counters["still_routing"] = routing;
        state.counters["with_target"] = hunting;
        fighttimes()[n] = best;
        auto quarter = fighttimes().find(n / 4);
        if (quarter != fighttimes().end() && quarter->second > 0.0) state.counters["growth"] = best / quarter->second;
        for (int i = 0; i < zu_base_getnbactor(base); i++)
            zu_automat_setpathfind(zu_base_getindexedactor(base, i)->automat.get(), nullptr);
        zu_pathfind_free(graph);
    });
}

void BM_AutomatSweep(benchmark::State &state) { runsweep(state, false); }
void BM_AutomatSweepAllPairs(benchmark::State &state) { runsweep(state, true); }

void BM_AutomatFrame(benchmark::State &state) { run(state, false); }
void BM_AutomatFrameAllPairs(benchmark::State &state) { run(state, true); }
void BM_AutomatPush(benchmark::State &state) { runpush(state, false); }
void BM_AutomatPushAllPairs(benchmark::State &state) { runpush(state, true); }

} // namespace

BENCHMARK(BM_AutomatFrame)->RangeMultiplier(4)->Range(16, 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutomatFrameAllPairs)->RangeMultiplier(4)->Range(16, 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutomatPush)->RangeMultiplier(4)->Range(16, 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutomatPushAllPairs)->RangeMultiplier(4)->Range(16, 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutomatFightFrame)->RangeMultiplier(4)->Range(16, 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutomatSweep)->RangeMultiplier(4)->Range(16, 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutomatSweepAllPairs)->RangeMultiplier(4)->Range(16, 1024)->Unit(benchmark::kMicrosecond);
