// Scene import: a generated authored scene converted into an engine scene.
// The record: 200 objects, each a grid of quads cut into triangles with
// texture coordinates, over 50 materials that share 8 TGA texture files
// (written by the engine's own TGA writer into a scratch folder); about 1M
// triangles, and a record ten times smaller. Each is converted at
// optimisation level 0 (no welding, no polygon merging) and level 2 (weld
// and full polygon merging), without lights.
// Peer: Assimp reading the same geometry written as OBJ text in memory, with
// aiProcess_Triangulate at level 0 and with aiProcess_JoinIdenticalVertices
// added at level 2. Filling the record and writing the OBJ text are not
// timed.
// Counters: triangles in, faces out, CPU ms per conversion, and xAssimp,
// the conversion's CPU time over Assimp's for the same record and level
// (Assimp runs first). The smaller record's level-2 conversion failing to
// stay within 10 times Assimp's time makes the program exit non-zero.
// The conversion builds each object's face octree at least twice, and the
// passes per object grow faster than its face count: the 1M-triangle
// record (5,000 faces an object) takes about a minute at level 2.
// --benchmark_filter=/16/ runs the smaller record alone.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "zu_bench.h"
#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_importer3d.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_sys.h"
#include "zu_velkoran.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace {

const int nbobject = 200, nbmaterial = 50, nbtexture = 8;

// Assimp's CPU seconds per read, by grid side and level.
std::map<std::pair<int, int>, double> peerseconds;
// The goal of the smaller record at level 2.
const double LEVEL2GOAL = 10.0;

double cpuseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// A scratch folder holding the texture files, current while it lives.
struct tfolder {
    std::filesystem::path previous, path;
    tfolder()
    {
        char name[] = "/tmp/zu_importbenchXXXXXX";
        if (mkdtemp(name) == nullptr) std::abort();
        path = name;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(path);
        for (int t = 0; t < nbtexture; t++) {
            zu_tbitmap *b = zu_bitmap_create("tex", 64, 64, 24);
            std::string file = "tex" + std::to_string(t) + ".tga";
            zu_bitmap_savetga(b, file.c_str());
            zu_bitmap_free(b);
        }
    }
    ~tfolder()
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }
};

// Side n of each object's grid: 2 n n triangles.
void fill(zu_timporter3d *r, int n, int level)
{
    zu_importer3d_scenesetname(r, "bench", "");
    zu_importer3d_scenesetoptimizationlevel(r, level);
    for (int m = 0; m < nbmaterial; m++) {
        std::string name = "mat" + std::to_string(m), texture = "tex" + std::to_string(m % nbtexture) + ".tga";
        zu_importer3d_materialinsert(r, name.c_str());
        zu_importer3d_materialinsertchannel(r, nullptr, texture.c_str(), "gmt", 0, 0, 0, 0);
    }
    for (int o = 0; o < nbobject; o++) {
        std::string name = "obj" + std::to_string(o);
        zu_importer3d_objinsert(r, name.c_str(), (float)(o % 20) * 100.0f, 0, (float)(o / 20) * 100.0f);
        for (int y = 0; y <= n; y++)
            for (int x = 0; x <= n; x++)
                zu_importer3d_vertexinsert(r, (float)x, 0.1f * (float)((x * y) % 7), (float)y);
        for (int y = 0; y < n; y++) {
            std::string material = "mat" + std::to_string((o * 7 + y) % nbmaterial);
            for (int x = 0; x < n; x++) {
                int p = y * (n + 1) + x;
                char render[ZU_STRSIZE] = "gmt";
                zu_importer3d_faceinsertindexed(r, p, p + 1, p + n + 2, material.c_str());
                zu_importer3d_faceinsertchannel(r, 0, 0, 256, 0, 256, 256, 0, 0, 0, 0, "", render);
                zu_importer3d_faceinsertindexed(r, p, p + n + 2, p + n + 1, material.c_str());
                zu_importer3d_faceinsertchannel(r, 0, 0, 256, 256, 0, 256, 0, 0, 0, 0, "", render);
            }
        }
    }
}

std::string objtext(int n)
{
    std::string text;
    char line[128];
    for (int o = 0; o < nbobject; o++) {
        float ox = (float)(o % 20) * 100.0f, oz = (float)(o / 20) * 100.0f;
        snprintf(line, sizeof line, "o obj%d\n", o);
        text += line;
        for (int y = 0; y <= n; y++)
            for (int x = 0; x <= n; x++) {
                snprintf(line, sizeof line, "v %g %g %g\nvt %g %g\n", ox + (float)x, 0.1f * (float)((x * y) % 7),
                         oz + (float)y, (float)x, (float)y);
                text += line;
            }
        int base = o * (n + 1) * (n + 1) + 1;
        for (int y = 0; y < n; y++) {
            snprintf(line, sizeof line, "usemtl mat%d\n", (o * 7 + y) % nbmaterial);
            text += line;
            for (int x = 0; x < n; x++) {
                int p = base + y * (n + 1) + x;
                snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n", p, p, p + 1, p + 1, p + n + 2,
                         p + n + 2, p, p, p + n + 2, p + n + 2, p + n + 1, p + n + 1);
                text += line;
            }
        }
    }
    return text;
}

int nbface(zu_tscn3d *scene)
{
    int total = 0;
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
        total += zu_obj3d_getnbface(zu_scn3d_getindexedobj3d(scene, i));
    return total;
}

void BM_ImportConvert(benchmark::State &state)
{
    int n = (int)state.range(0), level = (int)state.range(1);
    zu_benchengine engine(16 << 20);
    zu_sys_install();
    zu_velkoran_updateoption();
    zu_sys_setdebugmode(0);
    {
        tfolder folder;
        int faces = 0;
        double seconds = 0.0;
        for (auto _ : state) {
            state.PauseTiming();
            zu_timporter3d *r = zu_importer3d_new();
            fill(r, n, level);
            state.ResumeTiming();
            double start = cpuseconds();
            zu_tscn3d *scene = zu_importer3d_convert(r);
            seconds += cpuseconds() - start;
            state.PauseTiming();
            faces = nbface(scene);
            zu_scn3d_free(scene);
            zu_importer3d_free(r);
            state.ResumeTiming();
        }
        state.counters["triangles"] = (double)(2 * n * n * nbobject);
        state.counters["faces"] = faces;
        auto peer = peerseconds.find({n, level});
        if (peer != peerseconds.end() && state.iterations() > 0) {
            double ratio = seconds / (double)state.iterations() / peer->second;
            state.counters["xAssimp"] = ratio;
            static char text[96];
            if (n == 16 && level == 2 && ratio > LEVEL2GOAL) {
                snprintf(text, sizeof text, "%.1f times Assimp's time, the goal is %.0f", ratio, LEVEL2GOAL);
                state.SkipWithError(text);
            }
        }
    }
    zu_field_free(zu_sys_getfield());
    zu_sys_setfield(nullptr);
    zu_sys_uninstall();
}

void BM_ImportAssimp(benchmark::State &state)
{
    int n = (int)state.range(0), level = (int)state.range(1);
    std::string text = objtext(n);
    unsigned flags = aiProcess_Triangulate;
    if (level == 2) flags |= aiProcess_JoinIdenticalVertices;
    int faces = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        double start = cpuseconds();
        Assimp::Importer importer;
        const aiScene *scene = importer.ReadFileFromMemory(text.data(), text.size(), flags, "obj");
        if (scene == nullptr) {
            state.SkipWithError("Assimp read nothing");
            return;
        }
        faces = 0;
        for (unsigned i = 0; i < scene->mNumMeshes; i++)
            faces += (int)scene->mMeshes[i]->mNumFaces;
        seconds += cpuseconds() - start;
    }
    state.counters["triangles"] = (double)(2 * n * n * nbobject);
    state.counters["faces"] = faces;
    peerseconds[{n, level}] = seconds / (double)state.iterations();
}

// Grid sides 50 (1M triangles) and 16 (about a tenth).
#define ZU_IMPORT_ARGS ->Args({50, 0})->Args({50, 2})->Args({16, 0})->Args({16, 2})
BENCHMARK(BM_ImportAssimp) ZU_IMPORT_ARGS->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ImportConvert) ZU_IMPORT_ARGS->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
