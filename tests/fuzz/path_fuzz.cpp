// Reads arbitrary bytes as a single-path file (PT3D chunk). One that loads
// is played, subdivided and copied; its copy saved twice gives the same
// bytes, which read back.
// Input: the bytes of the file.
#include "zu_fuzz.h"

#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_path.h"
#include "zu_sys.h"

namespace {

// Every early return comes before anything but the failed load is held; past that point p, c and
// back are three separate paths, each freed at the end.
void path(const uint8_t *data, int size)
{
    zu_filememory_directinstall("fuzz.pth", data, size);
    zu_tpath *p = zu_path_load("fuzz.pth");
    zu_filememory_uninstall("fuzz.pth");
    // Checked before the null test, so a refused file must leave no chunk open either.
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    if (p == nullptr) return;
    float x, y, z;
    int ax, ay, az, segment;
    zu_path_setcount(p, size * 7919);
    zu_path_getcurrentkey(p, &x, &y, &z, &ax, &ay, &az);
    zu_path_getmaxcount(p, 1);
    // Replaces whatever the current key left in these floats, so the distance query starts from
    // (1, 1, 1) for every input.
    x = y = z = 1.0f;
    zu_path_getdistancefrompoint(p, &x, &y, &z, &segment);
    // Subdividing adds keys, so a path of 63 is still subdivided while one of 64 goes on to the
    // copy as it is.
    if (zu_path_getnbkey(p) < 64) zu_path_tessellate(p, 1.0f);
    zu_tpath *c = zu_path_copy(p);
    zu_fuzz_bytes once = zu_testchunk::written([&](int h) { zu_path_savechunck(c, h); });
    zu_tpath *back = zu_testchunk::readback(once, [](int h, int n) { return zu_path_loadchunck(h, n, 0); });
    if (back == nullptr) abort();
    // Saved from the path just read back, not from c again, so a value the loader drops or alters
    // shows as a byte difference.
    zu_fuzz_bytes twice = zu_testchunk::written([&](int h) { zu_path_savechunck(back, h); });
    if (once != twice) abort();
    zu_path_free(back);
    zu_path_free(c);
    zu_path_free(p);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("path_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Inputs up to 1048576 bytes run; the limit also keeps the casts to int exact.
    if (size > (1 << 20)) return 0;
    path(data, (int)size);
    return 0;
}

void zu_fuzz_seeds(const char *folder)
{
    zu_fuzz_start("path_fuzz");
    // An options store with the pack level the saver reads.
    zu_tfield *options = zu_field_new();
    zu_field_insertkey(options, "velkoran_pack", "0", "");
    zu_tfield *saved = zu_sys_getfield();
    zu_sys_setfield(options);
    for (int level : {0, 1, 5}) {
        zu_sys_setpack(level);
        zu_tpath *p = zu_path_new();
        zu_path_setname(p, "seed_route");
        zu_path_setanimationspeed(p, 32768);
        for (int k = 0; k < 6; k++) {
            zu_path_insertkey(p, k);
            // The keys zigzag: k = 3 lands at x 300, z 50, and k = 4 at x 400, z 0.
            zu_path_setkey(p, k, (float)k * 100.0f, 0.0f, (float)(k % 2) * 50.0f, k * 1000, 8000, k);
        }
        std::string name = "route" + std::to_string(level) + ".bin";
        zu_fuzz_writeseed(folder, name.c_str(), zu_testchunk::written([&](int h) { zu_path_savechunck(p, h); }));
        zu_path_free(p);
    }
    // The earlier store goes back before options is freed, or the engine would keep a dangling
    // pointer.
    zu_sys_setfield(saved);
    zu_field_free(options);
    zu_fuzz_writeseed(folder, "empty.bin", zu_testchunk::written([](int h) { zu_path_savechunck(nullptr, h); }));
    // An old layout: fixed 512-byte name and a 32-byte key.
    zu_fuzz_bytes name(512, 0);
    name[0] = 'o';
    zu_fuzz_bytes key(32, 0);
    // Read as a little-endian float, the first four bytes 00 00 00 3f are 0.5.
    key[3] = 0x3f;
    // NQUT must agree with QUAT: one key, 32 bytes.
    zu_fuzz_writeseed(folder, "old.bin",
                      zu_testchunk::chunk(
                          "PT3D", zu_testchunk::cat({zu_testchunk::value("VERS", 6000), zu_testchunk::value("PACK", 0),
                                                     zu_testchunk::chunk("NAME", name), zu_testchunk::value("NQUT", 1),
                                                     zu_testchunk::chunk("QUAT", key)})));
}
