// OBJ import: a Wavefront OBJ file read from memory into an importer record
// (positions, texture coordinates, polygons as triangles, groups and
// material names). Two files: the largest OBJ of Debian's assimp-testmodels
// and a generated one of about 1M triangles (a 512 x 1024 grid of quads
// with texture coordinates, in 64 groups over 8 materials).
// Peer: Assimp's ReadFileFromMemory with aiProcess_Triangulate on the same
// bytes. The conversion of the record into an engine scene is not timed
// here (see importer3d_bench.cpp).
// Counters: triangles read.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "zu_bench.h"
#include "zu_converter3d.h"
#include "zu_filememory.h"
#include "zu_importer3d.h"
#include "zu_sys.h"

#include <filesystem>
#include <fstream>
#include <sstream>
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

std::string generated()
{
    const int nx = 512, ny = 1024, groups = 64;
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
                snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, d, d);
                t += line;
            }
    }
    return t;
}

const std::string &file(int which)
{
    static const std::string files[2] = {largesttestmodel(), generated()};
    return files[which];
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
    for (auto _ : state) {
        zu_filememory_directinstall("bench.obj", text.data(), (int)text.size());
        zu_timporter3d *r = zu_converter3d_preimportobj("bench.obj");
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
}

void BM_ObjReadAssimp(benchmark::State &state)
{
    const std::string &text = file((int)state.range(0));
    if (text.empty()) {
        state.SkipWithError("no test model");
        return;
    }
    int triangles = 0;
    for (auto _ : state) {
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
    }
    state.counters["triangles"] = triangles;
}

} // namespace

// 0: the largest test model, 1: the generated file.
BENCHMARK(BM_ObjRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ObjReadAssimp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
