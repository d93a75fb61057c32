// Scene files: loading a SCEN file of 100 k, 300 k and 1 M triangles (a
// rolling height field in objects of 50 k triangles, one material, its
// corners coloured and mapped) written at PACK 0 (stored) and 3 (LZ),
// side by side with reading the same file's bytes alone and with Assimp
// (Debian libassimp-dev) importing the same mesh written by the bench as
// binary little-endian PLY (positions and triangles). Counters: MB/s of
// each file's own size, and for the scene loads xAssimp, the load time over
// Assimp's for the same triangles, and xbytes, over reading the bytes
// alone. A load that gives fewer triangles than were written is an error.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "zu_array.h"
#include "zu_bench.h"
#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_sys.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// An upper bound on a piece, not its exact size: files() cuts the side to a whole number,
// sqrt(25000) = 158.1 to 158, so a piece holds 2 * 158 * 158 = 49,928 triangles.
const int PERPIECE = 50000;

// The bench's files, in a folder of its own removed at exit.
struct tfolder {
    // Stays empty when mkdtemp fails, and the destructor then removes nothing.
    std::string path;
    tfolder()
    {
        // mkdtemp writes the chosen name over the six X's, so this must be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/zu_benchscnXXXXXX";
        if (mkdtemp(name) != nullptr) path = name;
    }
    ~tfolder()
    {
        // With an error code remove_all reports a file system failure instead of throwing it out
        // of the destructor.
        std::error_code error;
        if (!path.empty()) std::filesystem::remove_all(path, error);
    }
};

std::string folder()
{
    // Built at the first call and destroyed at normal exit, so the folder outlives each benchmark
    // that reads from it.
    static tfolder f;
    return f.path;
}

struct tfiles {
    std::string scn[2]; // PACK 0 and 3
    std::string ply;
    // The count really built, which the loads are checked against; it is not the count asked for.
    int triangles = 0;
};

// Keyed by the count asked for. Inserting into a map leaves its other elements in place, so
// references handed out by files() stay valid.
std::map<int, tfiles> made;

float height(float x, float z)
{
    // Depends on the field's own x and z only, so two neighbouring pieces get the same heights
    // along their common edge.
    return 20.0f * std::sin(x * 0.021f) * std::cos(z * 0.017f) + 8.0f * std::sin(x * 0.11f + z * 0.07f);
}

// One piece of the field: a side x side grid of cells, two triangles each,
// offset by its number.
void piece(zu_tscn3d *scene, int number, int side, std::vector<float> &points, std::vector<int> &faces)
{
    zu_scn3d_insertobj3d(scene, ("piece" + std::to_string(number)).c_str(), 0, 0, 0);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, zu_scn3d_getnbobj3d(scene) - 1);
    // Points of the pieces before this one. The PLY has one point list for the whole field, so its
    // indices need this offset, while the object's corners count from its own first point.
    int base = (int)points.size() / 3;
    // Eight pieces to a row: with side 158, piece 9 starts at x = 158, z = 158.
    float x0 = (float)(number % 8) * side, z0 = (float)(number / 8) * side;
    int n = side + 1;
    // Point counts are in triples.
    float *p = static_cast<float *>(zu_mem_clearalloc(n * n * 12));
    zu_p32set(o->point, p);
    o->nbpoint = n * n;
    for (int i = 0; i < n; i++)
        for (int k = 0; k < n; k++) {
            float x = x0 + (float)k, z = z0 + (float)i, y = height(x, z);
            float *q = p + 3 * (i * n + k);
            q[0] = x, q[1] = y, q[2] = z;
            points.insert(points.end(), {x, y, z});
        }
    int cells = side * side;
    tobj3dface *f = zu_array_insertp32(o->nbface, o->face, 0, 2 * cells);
    tobj3dpointface *c = zu_array_insertp32(o->nbpointface, o->pointface, 0, 6 * cells);
    // The loop below sets only some of the fields; clearing leaves the others at zero.
    memset(f, 0, sizeof(tobj3dface) * 2 * (size_t)cells);
    memset(c, 0, sizeof(tobj3dpointface) * 6 * (size_t)cells);
    int t = 0;
    for (int i = 0; i < side; i++)
        for (int k = 0; k < side; k++) {
            // The cell's corners: a and b on row i, d and e on the next. With n = 159, cell i = 1,
            // k = 2 gives a = 161, b = 162, d = 320, e = 321. Both triangles share the edge b-d
            // and wind the same way.
            int a = i * n + k, b = a + 1, d = a + n, e = d + 1;
            const int tri[2][3] = {{a, d, b}, {b, d, e}};
            for (const auto &v : tri) {
                tobj3dface &face = f[t];
                face.nbpoint = 3, face.nbchannel = 1, face.smoothgroup = 1;
                face.rendermode[0] = ZU_RENDER_GOURMAP;
                face.color[0][0] = face.color[0][1] = face.color[0][2] = face.color[0][3] = 255;
                // Corners lie in runs of three in face order, matching the index 3 * t + j below.
                face.firstpoint = 3 * t;
                for (int j = 0; j < 3; j++) {
                    tobj3dpointface &corner = c[3 * t + j];
                    corner.point = v[j];
                    // The cast keeps the low eight bits: point 161 gives 1127, stored as 103.
                    corner.color[0] = 255, corner.color[1] = (uint8_t)(v[j] * 7);
                    corner.color[2] = (uint8_t)(v[j] * 3), corner.color[3] = 200;
                    memcpy(corner.dynamiccolor, corner.color, 4);
                    // Column and row recovered from the point's index, 32 units a cell: point 161
                    // with n = 159 is column 2, row 1, so u = 64 and v = 32.
                    corner.u[0] = (float)(v[j] % n) * 32, corner.v[0] = (float)(v[j] / n) * 32;
                    faces.push_back(base + v[j]);
                }
                t++;
            }
        }
    zu_obj3d_makesphere(o);
    zu_obj3d_makepointer(o, scene);
}

void writeply(const std::string &path, const std::vector<float> &points, const std::vector<int> &faces)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    fprintf(f, "ply\nformat binary_little_endian 1.0\nelement vertex %zu\nproperty float x\nproperty float y\n"
               "property float z\nelement face %zu\nproperty list uchar int vertex_indices\nend_header\n",
            points.size() / 3, faces.size() / 3);
    // Raw memory goes out as it is, so the header holds true only on a little-endian machine with
    // 4-byte floats and ints.
    fwrite(points.data(), 4, points.size(), f);
    for (size_t i = 0; i < faces.size(); i += 3) {
        // Each face is a count byte and three ints, 13 bytes, written apart so that no padding
        // gets between them.
        uint8_t three = 3;
        fwrite(&three, 1, 1, f);
        fwrite(&faces[i], 4, 3, f);
    }
    fclose(f);
}

// The files of a field of about `triangles` triangles, made once.
const tfiles &files(int triangles)
{
    auto found = made.find(triangles);
    if (found != made.end()) return found->second;
    tfiles &t = made[triangles];
    zu_tfield *options = zu_field_new();
    zu_field_insertkey(options, "velkoran_pack", "0", "");
    zu_tfield *saved = zu_sys_getfield();
    // The options stand in for the engine's current field while the scene is built and saved; the
    // old one is put back below before they are freed.
    zu_sys_setfield(options);
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_insertmaterial3d(scene, zu_bitmap_create("Grass", 64, 64, 8), 1);
    std::vector<float> points;
    std::vector<int> faces;
    int side = (int)std::sqrt((double)PERPIECE / 2);
    // Whole pieces only, so the count is passed rather than met: 100,000 takes three pieces,
    // 149,784 triangles.
    for (int left = triangles, number = 0; left > 0; left -= 2 * side * side, number++)
        piece(scene, number, side, points, faces);
    t.triangles = (int)faces.size() / 3;
    // One scene saved twice, so the two files differ only in the pack setting.
    for (int k = 0; k < 2; k++) {
        zu_field_setnamedkeyvalue(options, "velkoran_pack", k == 0 ? "0" : "3");
        t.scn[k] = folder() + "/field" + std::to_string(triangles) + "_" + std::to_string(k) + ".scn";
        zu_scn3d_save(scene, t.scn[k].c_str());
    }
    t.ply = folder() + "/field" + std::to_string(triangles) + ".ply";
    writeply(t.ply, points, faces);
    zu_scn3d_free(scene);
    zu_sys_setfield(saved);
    zu_field_free(options);
    return t;
}

double megabytes(const std::string &path) { return (double)std::filesystem::file_size(path) / (1024.0 * 1024.0); }

// Seconds per load of each peer, by triangle count, for the ratios.
std::map<std::string, double> seconds;
std::string key(const char *what, int triangles, int pack)
{
    // For example "bytes100000/3". The PLY has no pack, so its time is kept under pack 0.
    return std::string(what) + std::to_string(triangles) + "/" + std::to_string(pack);
}

void BM_AssimpPly(benchmark::State &state)
{
    zu_benchengine engine(64 << 20);
    const tfiles &t = files((int)state.range(0));
    // Made once outside the loop, so its construction is not in the measured time.
    Assimp::Importer importer;
    double total = 0;
    for (auto _ : state) {
        // Timed by hand around ReadFile alone; the check and the freeing stay out of the ratios,
        // though the library's own time column includes them.
        auto start = std::chrono::steady_clock::now();
        const aiScene *s = importer.ReadFile(t.ply, 0);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (s == nullptr || s->mNumMeshes == 0 || (int)s->mMeshes[0]->mNumFaces != t.triangles) {
            state.SkipWithError("Assimp read fewer triangles");
            break;
        }
        // Freed here, outside the timed span; otherwise the next ReadFile would have to drop the
        // old scene within it.
        importer.FreeScene();
    }
    double per = total / (double)state.iterations();
    // The library may call this function several times with growing iteration counts; the last
    // call's figure stands.
    seconds[key("assimp", (int)state.range(0), 0)] = per;
    state.counters["MB/s"] = megabytes(t.ply) / per;
    state.SetLabel(std::to_string(t.triangles) + " triangles, " + std::to_string(megabytes(t.ply)) + " MB");
}

void BM_Scn3dReadBytes(benchmark::State &state)
{
    zu_benchengine engine(64 << 20);
    const tfiles &t = files((int)state.range(0));
    const std::string &path = t.scn[state.range(1) == 0 ? 0 : 1];
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // The span takes in the size query, opening, allocation and freeing as well as the read.
        int size = zu_file_getsize(path.c_str());
        int file = -1;
        zu_file_open(path.c_str(), &file, 1);
        void *bytes = zu_mem_alloc(size);
        int got = zu_file_read(file, bytes, size);
        zu_file_close(file);
        zu_mem_dealloc(bytes);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (got != size) {
            state.SkipWithError("short read");
            break;
        }
    }
    double per = total / (double)state.iterations();
    seconds[key("bytes", (int)state.range(0), (int)state.range(1))] = per;
    state.counters["MB/s"] = megabytes(path) / per;
}

void BM_Scn3dLoad(benchmark::State &state)
{
    zu_benchengine engine(64 << 20);
    const tfiles &t = files((int)state.range(0));
    const std::string &path = t.scn[state.range(1) == 0 ? 0 : 1];
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        zu_tscn3d *scene = zu_scn3d_load(path.c_str());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Summed over the objects, since the field is split into pieces; counting and freeing come
        // after the clock is read.
        int n = 0;
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
            n += zu_scn3d_getindexedobj3d(scene, i)->nbface;
        zu_scn3d_free(scene);
        if (n != t.triangles) {
            state.SkipWithError("the scene read fewer triangles");
            break;
        }
    }
    double per = total / (double)state.iterations();
    state.counters["MB/s"] = megabytes(path) / per;
    // Looked up with find because the entry is absent when a filter leaves that benchmark out; the
    // ratio is then not reported. Both packs are set against the same Assimp time.
    auto peer = seconds.find(key("assimp", (int)state.range(0), 0));
    if (peer != seconds.end() && peer->second > 0) state.counters["xAssimp"] = per / peer->second;
    peer = seconds.find(key("bytes", (int)state.range(0), (int)state.range(1)));
    if (peer != seconds.end() && peer->second > 0) state.counters["xbytes"] = per / peer->second;
    state.SetLabel(std::to_string(t.triangles) + " triangles, " + std::to_string(megabytes(path)) + " MB");
}

// With packs each size is registered twice, the second argument arriving as range(1); without, the
// benchmark must not read range(1).
void sizes(benchmark::internal::Benchmark *b, bool packs)
{
    for (int n : {100000, 300000, 1000000}) {
        if (packs) {
            b->Args({n, 0});
            b->Args({n, 3});
        } else {
            b->Args({n});
        }
    }
}

} // namespace

// Assimp and the plain read first: the scene loads report their ratios.
BENCHMARK(BM_AssimpPly)->Apply([](auto *b) { sizes(b, false); })->ArgNames({"triangles"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scn3dReadBytes)
    ->Apply([](auto *b) { sizes(b, true); })
    ->ArgNames({"triangles", "pack"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scn3dLoad)
    ->Apply([](auto *b) { sizes(b, true); })
    ->ArgNames({"triangles", "pack"})
    ->Unit(benchmark::kMillisecond);
