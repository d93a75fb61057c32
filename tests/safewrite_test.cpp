// Crash-safe saves. Every saver writes its new file beside the target and
// renames it over the target only once it is whole: a child process runs
// each saver and is killed at every step of the save, after many of its
// writes and after random delays, and the target is always the whole old
// file or the whole new one. Failed writes, a folder that cannot be
// written, and memory-file targets keep or restore the old bytes.
#include "zu_test.h"

#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_filevirtual.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_geom.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_grapheditor.h"
#include "zu_groundgenerator.h"
#include "zu_light.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_world3d.h"
#include "zu_packfile.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_world3d.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

bytes readfile(const fs::path &name)
{
    std::ifstream in(name, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writefile(const fs::path &name, const bytes &b)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc).write((const char *)b.data(), (std::streamsize)b.size());
}

bytes pattern(int n, int seed)
{
    bytes b((size_t)n);
    uint32_t x = (uint32_t)seed * 2654435761u + 1;
    for (int i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        // Runs and noise, so that packing neither vanishes nor explodes.
        b[(size_t)i] = (uint8_t)((i / 7 % 3 == 0) ? seed : x >> 24);
    }
    return b;
}

bytes memorybytes(const char *name)
{
    void *p = nullptr;
    int n = 0;
    zu_filememory_getbuffer(name, &p, &n);
    return p == nullptr ? bytes() : bytes(static_cast<uint8_t *>(p), static_cast<uint8_t *>(p) + n);
}

// Hooks: where the child dies, what a dry run saw, where a save fails.
int killstep = -1, killbytes = 0;
int killer(int step, int n)
{
    if (step == killstep && (step != ZU_FILE_SAFE_WRITTEN || n >= killbytes)) raise(SIGKILL);
    return 0;
}

std::vector<int> seen;
int recorder(int step, int n)
{
    if (step == ZU_FILE_SAFE_WRITTEN) seen.push_back(n);
    return 0;
}

// Octree items: cubes on a line, each in its own cell so that their
// addresses fit the octree's links.
float cubes[64];
void *cube(float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius, int *id, void *user, int mode)
{
    int n = (int)(intptr_t)user;
    if (radius == nullptr || *id < 0 || *id >= n) return nullptr;
    auto at = [](int k) { return (float)(k % 8) * 9.0f - 40.0f; };
    if (mode == 0) {
        for (int k = *id; k < n; k++) {
            float e[3] = {std::fabs(at(k) - cx) + 1, std::fabs(at(k / 8) - cy) + 1, std::fabs(-cz) + 1};
            if (*sx >= e[0] && *sy >= e[1] && *sz >= e[2]) {
                *sx = e[0], *sy = e[1], *sz = e[2], *id = k;
                *radius = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
                return &cubes[k];
            }
        }
        return nullptr;
    }
    *sx = mode == 1 ? at(*id) : 1, *sy = mode == 1 ? at(*id / 8) : 1, *sz = mode == 1 ? 0 : 1;
    if (mode == 2) *radius = std::sqrt(3.0f);
    return nullptr;
}

int failstep = -1, failbytes = 0;
int failer(int step, int n) { return step == failstep && (step != ZU_FILE_SAFE_WRITTEN || n >= failbytes) ? 1 : 0; }

// The child's status, or a failure when it hangs.
int waitchild(pid_t pid)
{
    int status = 0;
    for (int i = 0; i < 4000; i++) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        usleep(2500);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "the saving child hung";
    return status;
}

// Makes a folder unwritable, or writable again: by its permissions, or
// for the super-user, whom they do not bind, by the immutable flag.
bool lockfolder(const fs::path &where, bool lock)
{
    if (geteuid() != 0) return chmod(where.c_str(), lock ? 0500 : 0700) == 0;
    int fd = open(where.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = lock ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

// One kind of saver: prepare makes the old target, run saves the new one.
// When prepare saves through the saver too, saving both in turns keeps
// the target one of the two, which the timed kills rely on.
struct saver {
    const char *kind;
    fs::path target;
    std::function<void()> prepare, run;
    bool alternates;
    // The saver's own failure report after a failed save.
    std::function<bool()> failed;
};

class SafeWriteTest : public ZuFolderTest {
  protected:
    zu_tfield *fields[2] = {};
    zu_tbitmap *pictures[2] = {};
    zu_twex *classes[2] = {};
    zu_toctree *octrees[2] = {};
    zu_tgrapheditor *graphs[2] = {};
    zu_tscn3d *scenes[2] = {};
    zu_tgeom *geoms[2] = {};
    zu_tlight *lights[2] = {};
    zu_tbase *levels[2] = {};
    zu_tskin *skins[2] = {};
    zu_tworld3d *skinworld = nullptr;
    zu_tworld3d *worlds[2] = {};
    zu_tbase *bases[2] = {};
    zu_tpath *paths[2] = {};
    zu_teventbox *boxes[2] = {};
    zu_tpathfind *navs[2] = {};
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        zu_wex_install();
        zu_wextools_install();
        zu_filevirtual_install();
        fs::create_directory("docs");
        zu_driver_setdocumentsdirectory((fs::path(folder) / "docs").c_str());
        zu_file_safehook = nullptr;
    }
    void TearDown() override
    {
        zu_file_safehook = nullptr;
        for (int i = 0; i < 2; i++) {
            zu_field_free(fields[i]);
            zu_bitmap_free(pictures[i]);
            zu_octree_free(octrees[i]);
            zu_grapheditor_free(graphs[i]);
            zu_geom_free(geoms[i]);
            zu_scn3d_free(scenes[i]);
            zu_light_free(lights[i]);
            zu_base_free(levels[i]);
            zu_skin_free(skinworld, skins[i]);
            zu_world3d_free(worlds[i]);
            zu_base_free(bases[i]);
            zu_path_free(paths[i]);
            zu_eventbox_free(boxes[i]);
            zu_pathfind_free(navs[i]);
        }
        zu_world3d_free(skinworld);
        zu_wex_freeall();
        while (ptr_tfileglobal.nbfilememory > 0)
            zu_filememory_uninstall(ptr_tfileglobal.filememory[0].name);
        zu_filevirtual_uninstall();
        lockfolder(folder, false);
        lockfolder(fs::path(folder) / "docs", false);
        ZuFolderTest::TearDown();
    }

    // The ground generator saves its own state: a copy of a picture as the
    // height picture and a flag of each version.
    void groundsave(int v)
    {
        zu_groundgenerator_install();
        ptr_tgroundgenerator.flag = v;
        ptr_tgroundgenerator.bitmapheight = zu_bitmap_copy(pictures[v]);
        zu_groundgenerator_save("level.gnd");
        zu_groundgenerator_free();
    }

    // Every kind of saver, each with an old and a new target of other sizes.
    std::vector<saver> savers()
    {
        for (int v = 0; v < 2; v++) {
            fields[v] = zu_field_new();
            zu_field_setname(fields[v], "options");
            for (int k = 0; k < 20 + 15 * v; k++) {
                tstr key, value;
                snprintf(key, sizeof key, "velkoran_key%d", k);
                snprintf(value, sizeof value, "%d", k * (v + 3));
                zu_field_insertkey(fields[v], key, value, "int1limit(0,1000)");
            }
            pictures[v] = zu_bitmap_create("picture", 64 + 32 * v, 48, 16);
            bytes pixels = pattern(pictures[v]->size, 40 + v);
            memcpy(pictures[v]->picture, pixels.data(), pixels.size());
            octrees[v] = zu_octree_new(0, 0, 0, 50, 50, 50, 1, cube, (void *)(intptr_t)(20 + 40 * v));
            graphs[v] = zu_grapheditor_new();
            for (int n = 0; n < 6 + 8 * v; n++) {
                zu_grapheditor_insertnode(graphs[v]);
                zu_grapheditor_nodesetpos(zu_grapheditor_getindexednode(graphs[v], n), n * 8, v);
                if (n > 0) zu_grapheditor_nodeinsertlink(graphs[v], zu_grapheditor_getindexednode(graphs[v], n), n - 1);
            }
            scenes[v] = zu_scn3d_new();
            zu_scn3d_insertobj3d(scenes[v], "strip", 0, 0, 0);
            zu_tobj3d *o = zu_scn3d_getindexedobj3d(scenes[v], 0);
            for (int k = 0; k < 30 + 50 * v; k++) {
                zu_obj3d_insertpoint(o, (float)k, (float)(k % 2), 0);
                if (k >= 2) zu_obj3d_insertface(o, k - 2, k - 1, k);
            }
            zu_obj3d_setstaticgeom(o);
            geoms[v] = zu_geom_new(scenes[v], 1);
            if (skinworld == nullptr) skinworld = zu_world3d_new("world");
            skins[v] = zu_skin_new();
            zu_p32set(skins[v]->scn3d[0], zu_scn3d_copy(scenes[v]));
            // As a loaded skin's, its pictures are the world's.
            zu_scn3d_check(skins[v]->scn3d[0].get());
            zu_world3d_updatescn3d(skinworld, skins[v]->scn3d[0].get());
            worlds[v] = zu_world3d_new("world");
            zu_world3d_insertsector(worlds[v], zu_scn3d_copy(scenes[v]));
            bytes user = pattern(2000 + 3000 * v, 50 + v);
            void *block = zu_mem_alloc((int)user.size());
            memcpy(block, user.data(), user.size());
            zu_world3d_setuserdata(worlds[v], (int)user.size(), block);
            classes[v] = zu_wex_new(v == 0 ? "first" : "second");
            for (int k = 0; k < 10 + 20 * v; k++) {
                tstr name;
                snprintf(name, sizeof name, "value%d", k);
                zu_wex_addvariable(classes[v], name, ZU_WEX_INT, (uint32_t)(k * (v + 1)));
            }
            lights[v] = zu_light_new();
            zu_light_setname(lights[v], v == 0 ? "lamp" : "a much longer name for the second lamp");
            zu_light_setradius(lights[v], 100.0f + (float)v);
            levels[v] = zu_base_new();
            zu_base_insertmodel(levels[v], v == 0 ? "first" : "second");
            zu_tfield *props = zu_field_new();
            for (int k = 0; k < 30 + 40 * v; k++)
                zu_field_insertkey(props, ("key" + std::to_string(k)).c_str(), std::to_string(k * v).c_str(), "");
            zu_model_setfield(zu_base_getindexedmodel(levels[v], 0), props);
            bases[v] = zu_base_new();
            zu_base_setname(bases[v], v == 0 ? "old level" : "new level");
            for (int k = 0; k < 5 + 20 * v; k++)
                zu_base_insertlight(bases[v], ("lamp" + std::to_string(k)).c_str());
            int b = zu_base_insertbundle(bases[v], "data");
            bytes d = pattern(30000 + 40000 * v, 60 + v);
            auto *bundle = static_cast<uint8_t *>(zu_mem_alloc((int)d.size()));
            memcpy(bundle, d.data(), d.size());
            zu_base_setbundledata(bases[v], b, bundle, (int)d.size());
            paths[v] = zu_path_new();
            zu_path_setname(paths[v], v == 0 ? "short" : "a longer route round the yard");
            for (int k = 0; k < 40 + 900 * v; k++) {
                zu_path_insertkey(paths[v], k);
                zu_path_setkey(paths[v], k, (float)(k * 7 % 31), (float)v, (float)-k, k * 13, k, v);
            }
            boxes[v] = zu_eventbox_new();
            zu_eventbox_setname(boxes[v], v == 0 ? "gate" : "a much longer name for the second gate");
            zu_eventbox_setfield(boxes[v], zu_field_copy(props));
            navs[v] = zu_pathfind_new();
            for (int n = 0; n < 3 + 9 * v; n++) {
                zu_pathfind_insertnode(navs[v]);
                zu_pathfind_setnodepos(navs[v], n, 50.0f * (float)n, 0, 0);
                if (n > 0) zu_pathfind_linknode(navs[v], n - 1, n, 3.0f);
            }
            zu_pathfind_buildway(navs[v]);
            writefile("source" + std::to_string(v) + ".bin", pattern(70000 + 90000 * v, v + 1));
            writefile("extra" + std::to_string(v) + ".bin", pattern(3000 + 5000 * v, v + 7));
        }
        auto errorset = [] { return zu_file_error != 0; };
        auto packdata = [](int v) { return pattern(120000 + 60000 * v, 20 + v); };
        auto card = [](int v) {
            bytes d = pattern(5000 + 9000 * v, 30 + v);
            return zu_file_memorycardsave("slot", d.data(), (int)d.size(), 3);
        };
        auto build = [](int v) {
            zu_filevirtual_createopen("game.dsk");
            zu_filevirtual_createaddfile(("source" + std::to_string(v) + ".bin").c_str(), "data/source.bin");
            zu_filevirtual_createaddfile(("extra" + std::to_string(v) + ".bin").c_str(), "extra.bin");
            zu_filevirtual_createclose();
        };
        // A pack of one file, "out.bin", to extract.
        writefile("out.bin", pattern(40000, 77));
        zu_filevirtual_createopen("one.dat");
        zu_filevirtual_createaddfile("out.bin", "out.bin");
        zu_filevirtual_createclose();
        static int cardresult;
        return {
            {"option fields", "velkoran.fld", [this] { zu_field_save(fields[0], "velkoran.fld"); },
             [this] { zu_field_save(fields[1], "velkoran.fld"); }, true, errorset},
            {"packed files", "data.pak",
             [packdata] {
                 bytes d = packdata(0);
                 zu_packfile_save("data.pak", "data.bin", d.data(), 3, (int)d.size(), "", 0);
             },
             [packdata] {
                 bytes d = packdata(1);
                 zu_packfile_save("data.pak", "data.bin", d.data(), 0, (int)d.size(), "key", 1);
             },
             true, errorset},
            {"pictures", "picture.vkp", [this] { zu_bitmap_save(pictures[0], "picture.vkp"); },
             [this] { zu_bitmap_save(pictures[1], "picture.vkp"); }, true, errorset},
            {"octrees", "tree.otr", [this] { zu_octree_save(octrees[0], "tree.otr"); },
             [this] { zu_octree_save(octrees[1], "tree.otr"); }, true, errorset},
            {"graphs", "map.grp", [this] { zu_grapheditor_save(graphs[0], "map.grp"); },
             [this] { zu_grapheditor_save(graphs[1], "map.grp"); }, true,
             [] {
                 std::vector<std::string> l = zu_test_consollines(2);
                 return (l[0] + l[1]).find("zu_grapheditor_save() error: map.grp not written") != std::string::npos;
             }},
            {"ground generator files", "level.gnd", [this] { groundsave(0); }, [this] { groundsave(1); }, true,
             [] {
                 std::vector<std::string> l = zu_test_consollines(2);
                 return (l[0] + l[1]).find("zu_groundgenerator_save() error: level.gnd not written") !=
                        std::string::npos;
             }},
            {"geometry", "scene.geo", [this] { zu_geom_save(geoms[0], "scene.geo"); },
             [this] { zu_geom_save(geoms[1], "scene.geo"); }, true, errorset},
            {"scenes", "world.scn", [this] { zu_scn3d_save(scenes[0], "world.scn"); },
             [this] { zu_scn3d_save(scenes[1], "world.scn"); }, true, errorset},
            {"lights", "lamp.lgh", [this] { zu_light_save(lights[0], "lamp.lgh"); },
             [this] { zu_light_save(lights[1], "lamp.lgh"); }, true, errorset},
            {"models", "guard.mdl", [this] { zu_model_save(zu_base_getindexedmodel(levels[0], 0), "guard.mdl"); },
             [this] { zu_model_save(zu_base_getindexedmodel(levels[1], 0), "guard.mdl"); }, true, errorset},
            {"skins", "body.skn", [this] { zu_skin_save(skins[0], "body.skn"); },
             [this] { zu_skin_save(skins[1], "body.skn"); }, true, errorset},
            {"worlds", "level.wld", [this] { zu_world3d_save(worlds[0], "level.wld", nullptr); },
             [this] { zu_world3d_save(worlds[1], "level.wld", nullptr); }, true, errorset},
            {"levels", "level.bse", [this] { zu_base_save(bases[0], "level.bse"); },
             [this] { zu_base_save(bases[1], "level.bse"); }, true, nullptr},
            {"paths", "route.pth", [this] { zu_path_save(paths[0], "route.pth"); },
             [this] { zu_path_save(paths[1], "route.pth"); }, true, errorset},
            {"event boxes", "gate.evb", [this] { zu_eventbox_save(boxes[0], "gate.evb"); },
             [this] { zu_eventbox_save(boxes[1], "gate.evb"); }, true, errorset},
            {"path-finding graphs", "nav.pfd", [this] { zu_pathfind_save(navs[0], "nav.pfd"); },
             [this] { zu_pathfind_save(navs[1], "nav.pfd"); }, true, nullptr},
            {"class files", "game.wxx", [this] { zu_wex_save(classes[0], "game.wxx"); },
             [this] { zu_wex_save(classes[1], "game.wxx"); }, true, errorset},
            {"all classes", "all.wxx", [this] { zu_wex_save(classes[0], "all.wxx"); },
             [] { zu_wex_saveall("all.wxx"); }, true, errorset},
            {"packs", "game.dsk", [build] { build(0); }, [build] { build(1); }, true,
             [] { return zu_test_consollines(2)[0] == "Error: Pack not written, the old one is kept:"; }},
            {"saves", fs::path(folder) / "docs" / "velkoran_slot.sav", [card] { card(0); },
             [card] { cardresult = card(1); }, true, [] { return cardresult == 5; }},
            {"copy", "copy.bin", [] { zu_file_copy("source0.bin", "copy.bin"); },
             [] { zu_file_copy("source1.bin", "copy.bin"); }, true, errorset},
            {"middle", "middle.bin", [] { zu_file_middle("source0.bin", "middle.bin", 100, 50000); },
             [] { zu_file_middle("source1.bin", "middle.bin", 7, 150000); }, true, errorset},
            {"append", "append.bin", [] { writefile("append.bin", pattern(20000, 5)); },
             [] { zu_file_append("source1.bin", "append.bin"); }, false, errorset},
            {"backup", "source0.bin.bak", [] { writefile("source0.bin.bak", pattern(10, 9)); },
             [] { zu_file_backup("source0.bin"); }, false, errorset},
            {"extract", "out.bin", [] { writefile("out.bin", pattern(90000, 3)); },
             [] { zu_filevirtual_extract("one.dat"); }, false, nullptr},
            {"attach", "host.bin", [] { writefile("host.bin", pattern(50000, 11)); },
             [] { zu_filevirtual_attach("game.dsk", "host.bin"); }, false, nullptr},
        };
    }

    // The old and the new target of a saver, left holding the old one.
    void oldandnew(const saver &s, bytes &before, bytes &after)
    {
        s.prepare();
        before = readfile(s.target);
        s.run();
        after = readfile(s.target);
        writefile(s.target, before);
        ASSERT_FALSE(before.empty()) << s.kind;
        ASSERT_NE(before, after) << s.kind;
    }

    // Runs the saver in a child that dies at the hook's step; its status.
    int killedsave(const saver &s, int step, int n)
    {
        pid_t pid = fork();
        if (pid == 0) {
            killstep = step;
            killbytes = n;
            zu_file_safehook = killer;
            s.run();
            _exit(0);
        }
        return waitchild(pid);
    }
};

// Where the child dies decides which file the target is: before the rename
// the old one, from the rename on the new one; never anything else.
TEST_F(SafeWriteTest, KilledAtEveryStepTheTargetIsWholeOldOrNew)
{
    for (const saver &s : savers()) {
        SCOPED_TRACE(s.kind);
        bytes before, after;
        oldandnew(s, before, after);
        seen.clear();
        zu_file_safehook = recorder;
        s.run();
        zu_file_safehook = nullptr;
        writefile(s.target, before);
        ASSERT_FALSE(seen.empty());
        // Up to 40 of the writes, first and last among them.
        std::vector<int> points;
        size_t m = seen.size() < 40 ? seen.size() : 40;
        for (size_t i = 0; i < m; i++)
            points.push_back(seen[m == 1 ? 0 : i * (seen.size() - 1) / (m - 1)]);
        struct kill {
            int step, n;
            bool renamed;
        };
        std::vector<kill> kills = {{ZU_FILE_SAFE_OPENED, 0, false},
                                   {ZU_FILE_SAFE_SYNC, 0, false},
                                   {ZU_FILE_SAFE_RENAME, 0, false},
                                   {ZU_FILE_SAFE_RENAMED, 0, true}};
        for (int n : points)
            kills.push_back({ZU_FILE_SAFE_WRITTEN, n, false});
        for (const kill &k : kills) {
            int status = killedsave(s, k.step, k.n);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << k.step << " bytes " << k.n;
            EXPECT_EQ(readfile(s.target), k.renamed ? after : before) << "step " << k.step << " bytes " << k.n;
            writefile(s.target, before);
        }
        // A save after the kills replaces the stale temporary and leaves none.
        s.run();
        EXPECT_EQ(readfile(s.target), after);
        EXPECT_EQ(zu_test_temporaries(s.target), 0);
    }
}

// Killed after random delays while saving the old and the new file in
// turns: whatever moment the kill hits, the target is one of the two.
TEST_F(SafeWriteTest, KilledAtRandomMomentsTheTargetIsWholeOldOrNew)
{
    std::mt19937 rng(16);
    for (const saver &s : savers()) {
        if (!s.alternates) continue;
        SCOPED_TRACE(s.kind);
        bytes before, after;
        oldandnew(s, before, after);
        int olds = 0, news = 0;
        for (int round = 0; round < 12; round++) {
            pid_t pid = fork();
            if (pid == 0) {
                for (;;) {
                    s.run();
                    s.prepare();
                }
            }
            usleep(1000 + rng() % 20000);
            kill(pid, SIGKILL);
            waitchild(pid);
            bytes now = readfile(s.target);
            EXPECT_TRUE(now == before || now == after) << "round " << round << ": " << now.size() << " bytes";
            olds += now == before;
            news += now == after;
        }
        EXPECT_EQ(olds + news, 12);
    }
}

// A write that fails, a failed step or an unwritable folder: the old file
// stays, the saver reports its failure and no temporary is left.
TEST_F(SafeWriteTest, FailedSavesKeepTheOldFile)
{
    for (const saver &s : savers()) {
        SCOPED_TRACE(s.kind);
        bytes before, after;
        oldandnew(s, before, after);
        seen.clear();
        zu_file_safehook = recorder;
        s.run();
        writefile(s.target, before);
        ASSERT_FALSE(seen.empty());
        int cases[][2] = {{ZU_FILE_SAFE_OPENED, 0},
                          {ZU_FILE_SAFE_WRITTEN, seen.front()},
                          {ZU_FILE_SAFE_WRITTEN, seen[seen.size() / 2]},
                          {ZU_FILE_SAFE_WRITTEN, seen.back()},
                          {ZU_FILE_SAFE_SYNC, 0},
                          {ZU_FILE_SAFE_RENAME, 0}};
        for (auto &c : cases) {
            failstep = c[0];
            failbytes = c[1];
            zu_file_safehook = failer;
            zu_file_error = 0;
            s.run();
            zu_file_safehook = nullptr;
            EXPECT_EQ(readfile(s.target), before) << "step " << c[0] << " bytes " << c[1];
            EXPECT_EQ(zu_test_temporaries(s.target), 0) << "step " << c[0];
            if (s.failed) {
                EXPECT_TRUE(s.failed()) << "step " << c[0] << " bytes " << c[1];
            }
        }
        // The hook failing after the rename changes nothing: the save is done.
        failstep = ZU_FILE_SAFE_RENAMED;
        zu_file_safehook = failer;
        s.run();
        zu_file_safehook = nullptr;
        EXPECT_EQ(readfile(s.target), after);
    }
}

TEST_F(SafeWriteTest, UnwritableFolderKeepsTheOldFile)
{
    if (!lockfolder(folder, true)) GTEST_SKIP() << "no way to make a folder unwritable here";
    lockfolder(folder, false);
    for (const saver &s : savers()) {
        SCOPED_TRACE(s.kind);
        bytes before, after;
        oldandnew(s, before, after);
        fs::path where = s.target.parent_path().empty() ? fs::path(folder) : s.target.parent_path();
        ASSERT_TRUE(lockfolder(where, true));
        zu_file_error = 0;
        s.run();
        lockfolder(where, false);
        EXPECT_EQ(readfile(s.target), before);
        EXPECT_EQ(zu_test_temporaries(s.target), 0);
        if (s.failed) {
            EXPECT_TRUE(s.failed());
        }
    }
}

TEST_F(SafeWriteTest, OneShotWriteAndAbandonedSaves)
{
    bytes old = pattern(300, 1), now = pattern(100, 2);
    writefile("f.bin", old);
    // Committed: the new bytes, the file shorter than before.
    EXPECT_EQ(zu_file_safewrite("f.bin", now.data(), (int)now.size()), 0);
    EXPECT_EQ(readfile("f.bin"), now);
    EXPECT_EQ(zu_test_temporaries("f.bin"), 0);
    // Abandoned, by commit 0 or by a plain close: the old file stays.
    int h = zu_file_safeopen("f.bin");
    ASSERT_GE(h, 0);
    EXPECT_EQ(zu_file_write(h, old.data(), 300), 300);
    EXPECT_EQ(zu_test_temporaries("f.bin"), 1);
    EXPECT_EQ(zu_file_safeclose(h, 0), -1);
    EXPECT_EQ(zu_file_error, -1);
    h = zu_file_safeopen("f.bin");
    zu_file_write(h, old.data(), 300);
    zu_file_close(h);
    EXPECT_EQ(readfile("f.bin"), now);
    EXPECT_EQ(zu_test_temporaries("f.bin"), 0);
    // The handle is gone: a second safeclose fails without touching anything.
    EXPECT_EQ(zu_file_safeclose(h, 1), -1);
    EXPECT_EQ(ptr_tfileglobal.nbfile, 0);
    // A new file, an empty one, and refused arguments.
    EXPECT_EQ(zu_file_safewrite("new.bin", now.data(), 10), 0);
    EXPECT_EQ(readfile("new.bin"), bytes(now.begin(), now.begin() + 10));
    EXPECT_EQ(zu_file_safewrite("empty.bin", nullptr, 0), 0);
    EXPECT_TRUE(fs::exists("empty.bin"));
    EXPECT_EQ(fs::file_size("empty.bin"), 0u);
    EXPECT_EQ(zu_file_safewrite("", now.data(), 10), -1);
    EXPECT_EQ(zu_file_safewrite("x.bin", nullptr, 10), -1);
    EXPECT_EQ(zu_file_safewrite("x.bin", now.data(), -1), -1);
    std::string longname(ZU_STRSIZE - 3, 'n');
    EXPECT_EQ(zu_file_safewrite(longname.c_str(), now.data(), 10), -1);
    EXPECT_FALSE(fs::exists("x.bin"));
}

// The temporary of a save, by its name's form: none when it is not one.
fs::path temporaryof(const char *target)
{
    for (const auto &e : fs::directory_iterator("."))
        if (e.path().filename().string().rfind(std::string(target) + ".tmp-", 0) == 0) return e.path();
    return {};
}

TEST_F(SafeWriteTest, WhatStandsInTheWay)
{
    bytes old = pattern(50, 1), now = pattern(60, 2);
    writefile("f.bin", old);
    // Temporaries of killed saves, longer than the new file: those of
    // processes that are gone, and one of the single name saves once used,
    // go; one of a process still running stays.
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitchild(dead);
    std::string deadname = "f.bin.tmp-" + std::to_string(dead) + "-1", livename = "f.bin.tmp-1-1";
    writefile(deadname, pattern(5000, 3));
    writefile("f.bin.tmp", pattern(5000, 3));
    writefile(livename, pattern(5000, 3));
    EXPECT_EQ(zu_file_safewrite("f.bin", now.data(), 60), 0);
    EXPECT_EQ(readfile("f.bin"), now);
    EXPECT_FALSE(fs::exists(deadname));
    EXPECT_FALSE(fs::exists("f.bin.tmp"));
    EXPECT_TRUE(fs::exists(livename));
    fs::remove(livename);
    // A folder of the single name no longer stops a save.
    fs::create_directory("f.bin.tmp");
    EXPECT_EQ(zu_file_safewrite("f.bin", old.data(), 50), 0);
    EXPECT_EQ(readfile("f.bin"), old);
    fs::remove("f.bin.tmp");
    // A folder as the target: the rename fails, the temporary goes.
    fs::create_directory("dir.bin");
    EXPECT_EQ(zu_file_safewrite("dir.bin", now.data(), 60), -1);
    EXPECT_TRUE(fs::is_directory("dir.bin"));
    EXPECT_EQ(zu_test_temporaries("dir.bin"), 0);
    // Bytes the save never wrote in the temporary: the size check refuses it.
    zu_file_safehook = [](int step, int) {
        if (step == ZU_FILE_SAFE_SYNC) std::ofstream(temporaryof("f.bin"), std::ios::binary | std::ios::app) << "more";
        return 0;
    };
    EXPECT_EQ(zu_file_safewrite("f.bin", now.data(), 60), -1);
    zu_file_safehook = nullptr;
    EXPECT_EQ(readfile("f.bin"), old);
    EXPECT_EQ(zu_test_temporaries("f.bin"), 0);
    // A memory file of the single temporary name does not catch the bytes.
    zu_filememory_directcreate("f.bin.tmp");
    EXPECT_EQ(zu_file_safewrite("f.bin", now.data(), 60), 0);
    EXPECT_EQ(readfile("f.bin"), now);
    EXPECT_TRUE(memorybytes("f.bin.tmp").empty());
    // A path into a folder: the temporary lies beside the target.
    fs::create_directory("sub");
    EXPECT_EQ(zu_file_safewrite("sub/g.bin", now.data(), 60), 0);
    EXPECT_EQ(readfile("sub/g.bin"), now);
    EXPECT_EQ(zu_file_safewrite((fs::path(folder) / "sub" / "h.bin").c_str(), old.data(), 50), 0);
    EXPECT_EQ(readfile("sub/h.bin"), old);
}

// Two saves of one file at once, in one process or two: each writes its
// own temporary, neither removes or renames the other's, and the file is
// always the whole of one of them, the last one closed.
TEST_F(SafeWriteTest, TwoSavesOfOneFileAtOnce)
{
    bytes a = pattern(5000, 1), b = pattern(7000, 2);
    writefile("f.bin", pattern(10, 3));
    int first = zu_file_safeopen("f.bin");
    ASSERT_GE(first, 0);
    EXPECT_EQ(zu_file_write(first, a.data(), 5000), 5000);
    int second = zu_file_safeopen("f.bin");
    ASSERT_GE(second, 0);
    EXPECT_EQ(zu_file_write(second, b.data(), 3000), 3000);
    EXPECT_EQ(zu_file_safeclose(first, 1), 0);
    EXPECT_EQ(readfile("f.bin"), a);
    EXPECT_EQ(zu_file_write(second, b.data() + 3000, 4000), 4000);
    EXPECT_EQ(zu_file_safeclose(second, 1), 0);
    EXPECT_EQ(readfile("f.bin"), b);
    EXPECT_EQ(zu_test_temporaries("f.bin"), 0);

    // A child half way through its save while this process saves whole.
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t pid = fork();
    if (pid == 0) {
        char c = 0;
        int h = zu_file_safeopen("f.bin");
        bool ok = h >= 0 && zu_file_write(h, a.data(), 2500) == 2500;
        ok = write(ready[1], "r", 1) == 1 && ok;
        ok = read(go[0], &c, 1) == 1 && ok;
        ok = ok && zu_file_write(h, a.data() + 2500, 2500) == 2500;
        _exit(ok && zu_file_safeclose(h, 1) == 0 ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(zu_file_safewrite("f.bin", b.data(), 7000), 0);
    EXPECT_EQ(readfile("f.bin"), b);
    ASSERT_EQ(write(go[1], "g", 1), 1);
    int status = waitchild(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readfile("f.bin"), a);
    EXPECT_EQ(zu_test_temporaries("f.bin"), 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        close(fd);
}

// Saved through a symbolic link, the file it names gets the new bytes and
// the link stays a link: relative links from their own folder, chains of
// links, and a link to a file not yet made.
TEST_F(SafeWriteTest, LinksAreSavedThrough)
{
    fs::create_directory("real");
    fs::create_directory("links");
    bytes now = pattern(70, 2);
    struct {
        const char *link, *to, *file; // the link, what it holds, the file saved
    } cases[] = {
        {"plain.bin", "real/a.bin", "real/a.bin"},        {"links/up.bin", "../real/b.bin", "real/b.bin"},
        {"links/chain.bin", "up.bin", "real/b.bin"},      {"links/absolute.bin", nullptr, "real/c.bin"},
        {"dangling.bin", "real/new.bin", "real/new.bin"},
    };
    writefile("real/a.bin", pattern(10, 1));
    writefile("real/b.bin", pattern(10, 1));
    writefile("real/c.bin", pattern(10, 1));
    for (auto &c : cases) {
        fs::create_symlink(c.to != nullptr ? fs::path(c.to) : fs::absolute(c.file), c.link);
        EXPECT_EQ(zu_file_safewrite(c.link, now.data(), 70), 0) << c.link;
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.link;
        EXPECT_EQ(readfile(c.file), now) << c.link;
        EXPECT_EQ(zu_test_temporaries(c.link), 0) << c.link;
        EXPECT_EQ(zu_test_temporaries(c.file), 0) << c.link;
        now = pattern(70, (int)now[0] + 3);
    }
    // A loop of links is no file to save.
    fs::create_symlink("loop2.bin", "loop1.bin");
    fs::create_symlink("loop1.bin", "loop2.bin");
    EXPECT_EQ(zu_file_safewrite("loop1.bin", now.data(), 70), -1);
    EXPECT_TRUE(fs::is_symlink("loop1.bin"));
}

// A save reaches the disk in a few large writes, not a write per value:
// option fields of a hundred keys, each a handful of small chunks.
TEST_F(SafeWriteTest, SavesWriteTheDiskInLargeBlocks)
{
    zu_tfield *field = zu_field_new();
    for (int k = 0; k < 100; k++) {
        tstr key;
        snprintf(key, sizeof key, "velkoran_key%d", k);
        zu_field_insertkey(field, key, "12", "int1limit(0,1000)");
    }
    zu_driver_filewritecount = 0;
    zu_field_save(field, "many.fld");
    EXPECT_LE(zu_driver_filewritecount, 4);
    zu_tfield *back = zu_field_load("many.fld");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->nbkey, 100);
    zu_field_free(back);
    zu_field_free(field);
}

// A memory file is written in place, no temporary; a failed save gives its
// old bytes back.
TEST_F(SafeWriteTest, MemoryFileTargets)
{
    bytes old = pattern(400, 1), now = pattern(100, 2);
    zu_filememory_directinstall("mem.bin", old.data(), (int)old.size());
    EXPECT_EQ(zu_file_safewrite("mem.bin", now.data(), 100), 0);
    EXPECT_EQ(memorybytes("mem.bin"), now);
    EXPECT_FALSE(fs::exists("mem.bin"));
    EXPECT_EQ(zu_test_temporaries("mem.bin"), 0);

    failstep = ZU_FILE_SAFE_WRITTEN;
    failbytes = 0;
    zu_file_safehook = failer;
    EXPECT_EQ(zu_file_safewrite("mem.bin", old.data(), 400), -1);
    zu_file_safehook = nullptr;
    EXPECT_EQ(memorybytes("mem.bin"), now);
    int h = zu_file_safeopen("mem.bin");
    zu_file_write(h, old.data(), 400);
    EXPECT_EQ(zu_file_safeclose(h, 0), -1);
    EXPECT_EQ(memorybytes("mem.bin"), now);

    // Savers write memory files the same way: a packed file in memory.
    zu_filememory_directcreate("mem.pak");
    zu_packfile_save("mem.pak", "stored", old.data(), 3, 400, "", 0);
    void *data = nullptr;
    int size = 0;
    tstr stored;
    zu_packfile_load("mem.pak", stored, &data, &size, "");
    ASSERT_EQ(size, 400);
    EXPECT_EQ(bytes(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + 400), old);
    EXPECT_STREQ(stored, "stored");
    zu_mem_dealloc(data);
    EXPECT_FALSE(fs::exists("mem.pak"));
}

} // namespace

namespace {

// The new file takes the place of the old one with its permissions: a host
// program with a pack attached stays a program.
TEST_F(SafeWriteTest, ReplacedFileKeepsItsPermissions)
{
    writefile("f.bin", pattern(10, 1));
    chmod("f.bin", 0640);
    EXPECT_EQ(zu_file_safewrite("f.bin", "abc", 3), 0);
    EXPECT_EQ(fs::status("f.bin").permissions(), fs::perms(0640));
    writefile("file.bin", pattern(100, 2));
    zu_filevirtual_createopen("p.dsk");
    zu_filevirtual_createaddfile("file.bin", "file.bin");
    zu_filevirtual_createclose();
    writefile("host", pattern(1000, 3));
    chmod("host", 0751);
    zu_filevirtual_attach("p.dsk", "host");
    EXPECT_EQ(fs::status("host").permissions(), fs::perms(0751));
    EXPECT_EQ(fs::file_size("host"), 1000 + fs::file_size("p.dsk") + 4);
}

// A source that stops short (its pack cut behind the mount) leaves the
// destination as it was rather than half copied.
TEST_F(SafeWriteTest, SourceReadShortKeepsTheOldDestination)
{
    writefile("big.bin", pattern(200000, 4));
    zu_filevirtual_createopen("src.dsk");
    zu_filevirtual_createaddfile("big.bin", "inside.bin");
    zu_filevirtual_createclose();
    zu_tfilevirtual *pack = zu_filevirtual_insert("src.dsk", 0);
    ASSERT_NE(pack, nullptr);
    fs::resize_file("src.dsk", 100000);
    bytes old = pattern(10, 1);
    writefile("dest.bin", old);
    zu_file_copy("inside.bin", "dest.bin");
    EXPECT_EQ(zu_file_error, -1);
    EXPECT_EQ(readfile("dest.bin"), old);
    zu_file_middle("inside.bin", "dest.bin", 50000, 100000);
    EXPECT_EQ(readfile("dest.bin"), old);
    zu_file_append("inside.bin", "dest.bin");
    EXPECT_EQ(readfile("dest.bin"), old);
    EXPECT_EQ(zu_test_temporaries("dest.bin"), 0);
    // What lies before the cut still copies.
    zu_file_middle("inside.bin", "dest.bin", 10, 1000);
    bytes whole = pattern(200000, 4);
    EXPECT_EQ(readfile("dest.bin"), bytes(whole.begin() + 10, whole.begin() + 1010));
    zu_filevirtual_delete(pack);
}

} // namespace

namespace {

// What the safe path takes from the driver: a sync of an open file and of
// a folder, writes that fail when their bytes cannot leave the stream, and
// a kill that deletes files only.
TEST_F(SafeWriteTest, DriverOperationsOfTheSafePath)
{
    int size = 0;
    EXPECT_EQ(zu_driver_filesync(nullptr), -1);
    void *f = zu_driver_fileopen("a.bin", 0, &size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(zu_driver_filewrite(f, "abcd", 4), 4);
    EXPECT_EQ(zu_driver_filesync(f), 0);
    zu_driver_fileclose(f);
    EXPECT_EQ(zu_driver_directorysync("."), 0);
    EXPECT_EQ(zu_driver_directorysync(""), 0);
    EXPECT_EQ(zu_driver_directorysync(folder.c_str()), 0);
    EXPECT_EQ(zu_driver_directorysync("missing"), -1);
    EXPECT_EQ(zu_driver_directorysync("a.bin"), -1);
    EXPECT_EQ(zu_driver_directorysync(nullptr), -1);

    f = zu_driver_fileopen("/dev/full", 0, &size);
    if (f != nullptr) {
        EXPECT_EQ(zu_driver_filewrite(f, "abcd", 4), 0);
        zu_driver_fileclose(f);
        int h = -1;
        zu_file_open("/dev/full", &h, 0);
        ASSERT_GE(h, 0);
        EXPECT_EQ(zu_file_write(h, "abcd", 4), 0);
        EXPECT_EQ(zu_file_error, -1);
        zu_file_close(h);
        EXPECT_EQ(zu_file_error, -1);
    }

    fs::create_directory("empty");
    zu_driver_filekill("empty");
    EXPECT_TRUE(fs::is_directory("empty"));
    zu_driver_filekill("a.bin");
    EXPECT_FALSE(fs::exists("a.bin"));
}

} // namespace
