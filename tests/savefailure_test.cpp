// Saves that fail say so: the saver, the file and the system's reason, on
// the console and on standard error, and the saver answers -1. (A file-size
// limit is a program's matter: see the programs' tests.)
#include "zu_test.h"

#include "zu_base.h"
#include "zu_file.h"
#include "zu_particle.h"
#include "zu_scn3d.h"
#include "zu_world3d.h"

#include <functional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

using SaveFailureTest = ZuFolderTest;

struct tsaver {
    const char *who;
    std::function<int(const char *path)> save;
};

const tsaver savers[] = {
    {"zu_scn3d_save()",
     [](const char *path) {
         zu_tscn3d *scene = zu_scn3d_new();
         int r = zu_scn3d_save(scene, path);
         zu_scn3d_free(scene);
         return r;
     }},
    {"zu_world3d_save()",
     [](const char *path) {
         zu_tworld3d *world = zu_world3d_new("rooms");
         int r = zu_world3d_save(world, path, nullptr);
         zu_world3d_free(world);
         return r;
     }},
    // A level is saved as its world.
    {"zu_world3d_save()",
     [](const char *path) {
         zu_tbase *base = zu_base_new();
         int r = zu_base_save(base, path);
         zu_base_free(base);
         return r;
     }},
    {"zu_particle_emittersave()",
     [](const char *path) {
         zu_tparticleemitter *emitter = zu_particle_emitternew();
         int r = zu_particle_emittersave(emitter, path);
         zu_particle_emitterfree(emitter);
         return r;
     }},
};

// The console lines joined again where the ring wrapped them.
std::string console()
{
    std::string all;
    for (const std::string &l : zu_test_consollines(12))
        all += l;
    return all;
}

TEST_F(SaveFailureTest, FailedSavesNameTheFileAndTheReason)
{
    // A folder no file can be made in: its write bits cleared; root, who
    // ignores them, meets sysfs, which takes no new file from anyone.
    std::string locked = folder + "/locked";
    fs::create_directory(locked);
    chmod(locked.c_str(), 0555);
    if (geteuid() == 0) locked = "/sys";
    struct tcause {
        const char *what;
        std::string path;
        const char *reason;
    };
    const tcause causes[] = {
        {"a missing folder", folder + "/missing/level.bse", "No such file or directory"},
        {"a read-only folder", locked + "/level.bse", "Permission denied"},
    };
    for (const tsaver &s : savers) {
        for (const tcause &c : causes) {
            SCOPED_TRACE(std::string(s.who) + ", " + c.what);
            testing::internal::CaptureStderr();
            int result = s.save(c.path.c_str());
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(result, -1);
            std::string line = std::string(s.who) + " error: \"" + c.path + "\" not saved: " + c.reason;
            EXPECT_NE(err.find(line), std::string::npos) << err;
            EXPECT_NE(console().find(line), std::string::npos) << console();
            EXPECT_FALSE(fs::exists(c.path));
        }
    }
    chmod((folder + "/locked").c_str(), 0755);
}

// A save that succeeds after one that failed says nothing, and the reason
// of the failed one is not kept for it.
TEST_F(SaveFailureTest, SaveAfterAFailureIsQuiet)
{
    zu_tscn3d *scene = zu_scn3d_new();
    EXPECT_EQ(zu_scn3d_save(scene, "missing/scene.scn"), -1);
    EXPECT_NE(zu_file_getsaveerrno(), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(zu_scn3d_save(scene, "scene.scn"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(zu_file_getsaveerrno(), 0);
    zu_scn3d_free(scene);
}

} // namespace
