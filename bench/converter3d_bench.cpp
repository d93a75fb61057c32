// OBJ and tlx import. Two scenes: the largest OBJ of Debian's
// assimp-testmodels and a generated one of 1M triangles (a 512 x 1024 grid
// of quads, each written as two triangles, with texture coordinates, in 64
// groups over 8 materials).
// - ObjRead: the OBJ read from memory into an importer record.
// - ObjImport: the whole import, read and conversion into an engine scene,
//   at optimisation level 0 (the importer's option setting).
// - TlxRead: the same scene as tlx text (written by the engine's own tlx
//   writer from the level 0 import) read into an importer record, timed
//   after one untimed first read (reported as firstxAssimp).
// Peer of all three: Assimp's ReadFileFromMemory with aiProcess_Triangulate
// on the OBJ bytes.
// Counters: triangles read (faces of the converted scene for ObjImport),
// and xAssimp, the engine's CPU time per run over Assimp's for the same
// scene. Assimp runs first; a run that reads another number of triangles
// than Assimp, or takes more than the goal (1.0 times Assimp's time), fails
// and the program exits non-zero.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "zu_bench.h"
#include "zu_converter3d.h"
#include "zu_filememory.h"
#include "zu_field.h"
#include "zu_importer3d.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_sys.h"
#include "zu_velkoran.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <ctime>
#include <unistd.h>
#include <string>

namespace {

std::string largesttestmodel()
{
    std::string best, text;
    std::uintmax_t size = 0;
    std::error_code error;
    for (const auto &e : std::filesystem::recursive_directory_iterator("/usr/share/assimp/models", error))
        if (e.path().extension() == ".obj" && e.file_size() > size) {
            size = e.file_size();
            best = e.path().string();
        }
    if (best.empty()) return text;
    std::ifstream f(best, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A grid of nx by ny quads, 2 nx ny triangles.
std::string generated(int nx, int ny)
{
    const int groups = 64;
    std::string t;
    t.reserve(64u << 20);
    char line[96];
    for (int y = 0; y <= ny; y++)
        for (int x = 0; x <= nx; x++) {
            snprintf(line, sizeof line, "v %.4f %.4f %.4f\nvt %.5f %.5f\n", x * 0.5, (x * 7 + y * 3) % 11 * 0.01,
                     y * 0.5, (double)x / nx, (double)y / ny);
            t += line;
        }
    int rows = ny / groups;
    for (int g = 0; g < groups; g++) {
        snprintf(line, sizeof line, "g part%d\nusemtl mat%d\n", g, g % 8);
        t += line;
        for (int y = g * rows; y < (g + 1) * rows; y++)
            for (int x = 0; x < nx; x++) {
                int a = y * (nx + 1) + x + 1, b = a + 1, c = a + nx + 2, d = a + nx + 1;
                snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, a, a,
                         c, c, d, d);
                t += line;
            }
    }
    return t;
}

// The largest grid whose whole import fits the engine's heap.
const int GRIDY = 512;

const std::string &file(int which)
{
    static const std::string files[3] = {largesttestmodel(), generated(512, 1024), generated(512, GRIDY)};
    return files[which];
}

// Assimp's CPU seconds per run and triangles, by scene; 0 until it ran.
// Slot 3 is the largest test model read with its vertices joined, the
// peer of the import at the default options.
double peerseconds[4];
int peertriangles[4];

const double GOAL = 1.0;

double cpuseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// The engine's run against Assimp's: the same work, within the goal.
void judge(benchmark::State &state, int which, double seconds, int triangles, double goal = GOAL)
{
    if (peerseconds[which] <= 0.0 || state.iterations() == 0) return;
    double ratio = seconds / (double)state.iterations() / peerseconds[which];
    state.counters["xAssimp"] = ratio;
    // The reporter may keep the text: each lives to the end of the program.
    static std::deque<std::string> messages;
    char text[160];
    if (triangles != peertriangles[which])
        snprintf(text, sizeof text, "%d triangles where Assimp read %d", triangles, peertriangles[which]);
    else if (ratio > goal)
        snprintf(text, sizeof text, "%.2f times Assimp's time, the goal is %.1f", ratio, goal);
    else
        return;
    messages.emplace_back(text);
    state.SkipWithError(messages.back().c_str());
}

void BM_ObjRead(benchmark::State &state)
{
    const std::string &text = file((int)state.range(0));
    if (text.empty()) {
        state.SkipWithError("no test model");
        return;
    }
    zu_benchengine engine(64 << 20);
    zu_sys_install();
    int triangles = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        double start = cpuseconds();
        zu_filememory_directinstall("bench.obj", text.data(), (int)text.size());
        zu_timporter3d *r = zu_converter3d_preimportobj("bench.obj");
        seconds += cpuseconds() - start;
        state.PauseTiming();
        triangles = 0;
        for (int i = 0; i < zu_importer3d_getnbobj(r); i++)
            triangles += zu_importer3d_objgetnbface(zu_importer3d_getobj(r, i));
        zu_importer3d_free(r);
        zu_filememory_uninstall("bench.obj");
        state.ResumeTiming();
    }
    state.counters["triangles"] = triangles;
    zu_sys_uninstall();
    judge(state, (int)state.range(0), seconds, triangles);
}

// The engine with the default importer options, at optimisation level 0
// unless asked for the defaults alone.
struct timportengine {
    zu_benchengine engine{64 << 20};
    explicit timportengine(bool level0 = true)
    {
        zu_sys_install();
        zu_velkoran_updateoption();
        zu_sys_setdebugmode(0);
        if (level0) zu_field_setnamedkeyvalue(zu_sys_getfield(), "importer_optimizationlevel", "0");
    }
    ~timportengine()
    {
        zu_field_free(zu_sys_getfield());
        zu_sys_setfield(nullptr);
        zu_sys_uninstall();
    }
};

int nbface(zu_tscn3d *scene)
{
    int total = 0;
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
        total += zu_obj3d_getnbface(zu_scn3d_getindexedobj3d(scene, i));
    return total;
}

// The whole import of an OBJ, judged against Assimp's read of scene
// which; faces is false where the faces are no longer Assimp's triangles
// (merged into polygons).
void importobj(benchmark::State &state, const std::string &text, int which, double goal, bool faces)
{
    int count = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        double start = cpuseconds();
        zu_filememory_directinstall("bench.obj", text.data(), (int)text.size());
        zu_tscn3d *scene = zu_converter3d_importobj("bench.obj");
        seconds += cpuseconds() - start;
        state.PauseTiming();
        if (scene == nullptr) {
            state.SkipWithError("nothing imported");
            break;
        }
        count = nbface(scene);
        zu_scn3d_free(scene);
        zu_filememory_uninstall("bench.obj");
        state.ResumeTiming();
    }
    state.counters[faces ? "triangles" : "faces"] = count;
    judge(state, which, seconds, faces ? count : peertriangles[which], goal);
}

void BM_ObjImport(benchmark::State &state)
{
    const std::string &text = file((int)state.range(0));
    if (text.empty()) {
        state.SkipWithError("no test model");
        return;
    }
    timportengine engine;
    importobj(state, text, (int)state.range(0), GOAL, true);
}

// The largest test model read by Assimp with identical vertices joined:
// the peer of the import at the default options.
void BM_ObjReadAssimpJoined(benchmark::State &state)
{
    const std::string &text = file(0);
    if (text.empty()) {
        state.SkipWithError("no test model");
        return;
    }
    int triangles = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        double start = cpuseconds();
        Assimp::Importer importer;
        const aiScene *scene = importer.ReadFileFromMemory(
            text.data(), text.size(), aiProcess_Triangulate | aiProcess_JoinIdenticalVertices, "obj");
        if (scene == nullptr) {
            state.SkipWithError("Assimp read nothing");
            return;
        }
        triangles = 0;
        for (unsigned m = 0; m < scene->mNumMeshes; m++)
            triangles += (int)scene->mMeshes[m]->mNumFaces;
        seconds += cpuseconds() - start;
    }
    state.counters["triangles"] = triangles;
    peerseconds[3] = seconds / (double)state.iterations();
    peertriangles[3] = triangles;
}

// The largest test model at the importer's default options (level 2: the
// weld, full polygon merging, lights, octrees); the goal is 2 times
// Assimp's time joining identical vertices.
void BM_ObjImportDefault(benchmark::State &state)
{
    const std::string &text = file(0);
    if (text.empty()) {
        state.SkipWithError("no test model");
        return;
    }
    timportengine engine(false);
    importobj(state, text, 3, 2.0, false);
}

// The scene of an OBJ as the engine's tlx writer gives it.
std::string tlxtext(int which)
{
    timportengine engine;
    // The final octree is not written to tlx; without it 1M triangles fit.
    zu_field_setnamedkeyvalue(zu_sys_getfield(), "importer_octree", "0");
    const std::string &text = file(which);
    zu_filememory_directinstall("bench.obj", text.data(), (int)text.size());
    zu_tscn3d *scene = zu_converter3d_importobj("bench.obj");
    zu_filememory_uninstall("bench.obj");
    std::string path =
        (std::filesystem::temp_directory_path() / ("zu_converter3d_bench" + std::to_string(getpid()) + ".tlx"))
            .string();
    zu_converter3d_exporttlx(scene, path.c_str());
    zu_scn3d_free(scene);
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    std::filesystem::remove(path);
    return s.str();
}

void BM_TlxRead(benchmark::State &state)
{
    int which = (int)state.range(0);
    if (file(which).empty()) {
        state.SkipWithError("no test model");
        return;
    }
    static std::string tlx[3];
    if (tlx[which].empty()) tlx[which] = tlxtext(which);
    const std::string &text = tlx[which];
    timportengine engine;
    int triangles = 0;
    double seconds = 0.0;
    // The engine's first read takes its heaps from fresh pages; later reads
    // reuse the blocks the driver kept. The judged figure is the repeated
    // read, as Assimp's is; the first read is reported beside it
    // (firstxAssimp, its CPU time over Assimp's repeated one).
    double first = cpuseconds();
    zu_filememory_directinstall("bench.tlx", text.data(), (int)text.size());
    zu_timporter3d *firstread = zu_converter3d_preimporttlx("bench.tlx");
    first = cpuseconds() - first;
    zu_importer3d_free(firstread);
    zu_filememory_uninstall("bench.tlx");
    for (auto _ : state) {
        double start = cpuseconds();
        zu_filememory_directinstall("bench.tlx", text.data(), (int)text.size());
        zu_timporter3d *r = zu_converter3d_preimporttlx("bench.tlx");
        seconds += cpuseconds() - start;
        state.PauseTiming();
        triangles = 0;
        for (int i = 0; i < zu_importer3d_getnbobj(r); i++)
            triangles += zu_importer3d_objgetnbface(zu_importer3d_getobj(r, i));
        zu_importer3d_free(r);
        zu_filememory_uninstall("bench.tlx");
        state.ResumeTiming();
    }
    state.counters["triangles"] = triangles;
    state.counters["tlxMB"] = (double)text.size() / 1e6;
    if (peerseconds[which] > 0.0) state.counters["firstxAssimp"] = first / peerseconds[which];
    judge(state, which, seconds, triangles);
}

void BM_ObjReadAssimp(benchmark::State &state)
{
    const std::string &text = file((int)state.range(0));
    if (text.empty()) {
        state.SkipWithError("no test model");
        return;
    }
    int triangles = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        double start = cpuseconds();
        Assimp::Importer importer;
        const aiScene *scene = importer.ReadFileFromMemory(text.data(), text.size(), aiProcess_Triangulate, "obj");
        if (scene == nullptr) {
            state.SkipWithError("Assimp read nothing");
            return;
        }
        triangles = 0;
        for (unsigned m = 0; m < scene->mNumMeshes; m++)
            for (unsigned f = 0; f < scene->mMeshes[m]->mNumFaces; f++)
                triangles += scene->mMeshes[m]->mFaces[f].mNumIndices == 3;
        seconds += cpuseconds() - start;
    }
    state.counters["triangles"] = triangles;
    int which = (int)state.range(0);
    peerseconds[which] = seconds / (double)state.iterations();
    peertriangles[which] = triangles;
}

} // namespace

// 0: the largest test model, 1: the generated 1M triangles, 2: the largest
// generated grid whose whole import fits the heap (1M triangles do not).
BENCHMARK(BM_ObjReadAssimp)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ObjRead)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ObjImport)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ObjReadAssimpJoined)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ObjImportDefault)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_TlxRead)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
