// Reads arbitrary bytes as a single event-box file (EVTB chunk). One that
// loads is copied and saved again; its second save must equal the first and
// read back. The tests then run on it with whatever sizes, angles and types
// it holds.
// Input: the bytes of the file.
#include "zu_fuzz.h"

#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"

namespace {

// Nothing is asserted about the results of the tests. What matters is that they run to the end on
// whatever values the file put in the box.
void probe(zu_teventbox *b)
{
    zu_eventbox_enable(b);
    float e[3], n[3];
    const float points[][6] = {{0, 0, 0, 1, 1, 1}, {-50, 3, 7, 50, -3, 2}, {1e30f, 0, 0, -1e30f, 0, 0}};
    for (const auto &p : points) {
        // The table holds offsets from the box position. With the box at (10, 0, 0), the second
        // entry runs from (-40, 3, 7) to (60, -3, 2). In the third, 1e30 swamps any ordinary x
        // position when the two are added as floats.
        float x = b->pos[0] + p[0], y = b->pos[1] + p[1], z = b->pos[2] + p[2];
        for (int step : {-1, 0, 1, 7, 2147483647})
            zu_eventbox_test(b, x, y, z, b->pos[0] + p[3], b->pos[1] + p[4], b->pos[2] + p[5], 1.0f, step);
        zu_eventbox_testcol3dsphere(b, -1, x, y, z, 5.0f, &e[0], &e[1], &e[2], &n[0], &n[1], &n[2]);
        // The sphere call was handed the addresses of e, so the segment's far end is stored there
        // afresh before the cylinder call.
        e[0] = b->pos[0] + p[3], e[1] = b->pos[1] + p[4], e[2] = b->pos[2] + p[5];
        zu_eventbox_testcol3dcylinder(b, -1, x, y, z, 5.0f, &e[0], &e[1], &e[2], &n[0], &n[1], &n[2]);
    }
}

void eventbox(const uint8_t *data, int size)
{
    zu_filememory_directinstall("fuzz.evb", data, size);
    zu_teventbox *b = zu_eventbox_load("fuzz.evb");
    zu_filememory_uninstall("fuzz.evb");
    // Comes before the null test, so a file that fails to load must leave the chunk stack empty
    // too.
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    if (b == nullptr) return;
    zu_teventbox *c = zu_eventbox_copy(b);
    // The first save is made from the copy and the second from the box read back out of that save,
    // so b itself is never written.
    zu_fuzz_bytes once = zu_testchunk::written([&](int h) { zu_eventbox_savechunck(c, h); });
    zu_teventbox *back = zu_testchunk::readback(once, [](int h, int n) { return zu_eventbox_loadchunck(h, n, 0); });
    if (back == nullptr) abort();
    zu_fuzz_bytes twice = zu_testchunk::written([&](int h) { zu_eventbox_savechunck(back, h); });
    if (once != twice) abort();
    zu_eventbox_setfirstpos(b, b->firstpos[0], b->firstpos[1], b->firstpos[2]);
    probe(b);
    // The same segments run a second time with the angles at zero, after the run with the file's
    // own angles.
    zu_eventbox_setang(b, 0, 0, 0);
    probe(b);
    zu_eventbox_free(back);
    zu_eventbox_free(c);
    zu_eventbox_free(b);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("eventbox_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // 1 << 20 is 1048576 bytes, which also keeps the cast to int below in range.
    if (size > (1 << 20)) return 0;
    eventbox(data, (int)size);
    return 0;
}

void zu_fuzz_seeds(const char *folder)
{
    zu_fuzz_start("eventbox_fuzz");
    zu_teventbox *b = zu_eventbox_new();
    zu_eventbox_setname(b, "seed_box");
    zu_eventbox_enable(b);
    zu_eventbox_setcollisionid(b, 3);
    zu_eventbox_setfirstpos(b, 1, 2, 3);
    zu_eventbox_setsize(b, 10, 20, 30);
    zu_eventbox_setang(b, 100, 2000, -300);
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, "door", "1", "");
    zu_eventbox_setfield(b, f);
    zu_fuzz_writeseed(folder, "box.bin", zu_testchunk::written([&](int h) { zu_eventbox_savechunck(b, h); }));
    // The same box is reused, so this seed keeps the name, position, size and angles set above and
    // differs in its type and missing field.
    zu_eventbox_settype(b, 1);
    zu_eventbox_setfield(b, nullptr);
    zu_fuzz_writeseed(folder, "sphere.bin", zu_testchunk::written([&](int h) { zu_eventbox_savechunck(b, h); }));
    zu_eventbox_free(b);
    zu_fuzz_writeseed(folder, "empty.bin", zu_testchunk::written([](int h) { zu_eventbox_savechunck(nullptr, h); }));
    // An old layout: fixed 512-byte name, no angles, no field.
    zu_fuzz_bytes name(512, 0);
    // The other 511 bytes stay zero, so the name ends after one letter.
    name[0] = 'o';
    zu_fuzz_writeseed(
        folder, "old.bin",
        zu_testchunk::chunk("EVTB",
                            zu_testchunk::cat({zu_testchunk::value("VERS", 5000), zu_testchunk::chunk("NAME", name),
                                               zu_testchunk::value("FLAG", 1), zu_testchunk::value("TYPE", 0)})));
}
