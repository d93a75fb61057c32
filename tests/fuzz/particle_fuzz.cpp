// Reads arbitrary bytes as a particle emitter file (PEMI chunk, or the old
// PTCL). One that loads is saved; its save must read back and save to the
// same bytes; it then runs a few frames (with a small particle count) so
// that any clock or divisor it carries is exercised.
// Input: the bytes of the file.
#include "zu_fuzz.h"

#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_particle.h"
#include "zu_sys.h"

namespace {

void emitter(const uint8_t *data, int size)
{
    zu_filememory_directinstall("fuzz.ptc", data, size);
    zu_tparticleemitter *e = zu_particle_emitterload("fuzz.ptc");
    zu_filememory_uninstall("fuzz.ptc");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    if (e == nullptr) return;
    zu_fuzz_bytes once = zu_testchunk::written([&](int h) { zu_particle_emittersavechunck(e, h); });
    zu_tparticleemitter *back =
        zu_testchunk::readback(once, [](int h, int n) { return zu_particle_emitterloadchunck(h, n, 0); });
    if (back == nullptr) abort();
    zu_fuzz_bytes twice = zu_testchunk::written([&](int h) { zu_particle_emittersavechunck(back, h); });
    if (once != twice) abort();
    // The launch count is the caller's to bound; the clocks are not.
    if (back->nbparticle < 0 || back->nbparticle > 16) back->nbparticle = 16;
    zu_particle_install();
    for (int ms : {16, 300, 1})
        for (int i = 0; i < 4; i++) {
            zu_sys_forcetimer((float)ms);
            zu_particle_emittermanage(back, nullptr);
            zu_particle_display(nullptr);
        }
    zu_sys_forcetimer(0.0f);
    zu_particle_uninstall();
    zu_particle_emitterfree(back);
    zu_particle_emitterfree(e);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("particle_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    emitter(data, (int)size);
    return 0;
}

void zu_fuzz_seeds(const char *folder)
{
    zu_fuzz_start("particle_fuzz");
    zu_tparticleemitter *e = zu_particle_emitternew();
    zu_particle_emittersetmaterialname(e, "spark");
    zu_particle_emittersetlife(e, 500);
    zu_particle_emittersetpause(e, 250);
    zu_particle_emittersetcollision(e, 1);
    zu_fuzz_writeseed(folder, "emitter.bin", zu_testchunk::written([&](int h) { zu_particle_emittersavechunck(e, h); }));
    // The old tags around the same body, and a body cut short.
    uint8_t body[ZU_PARTICLE_EMITSIZE];
    zu_particle_emitterpack(e, body);
    zu_fuzz_bytes whole(body, body + ZU_PARTICLE_EMITSIZE);
    zu_fuzz_writeseed(folder, "old.bin", zu_testchunk::chunk("PTCL", zu_testchunk::chunk("TRAN", whole)));
    zu_fuzz_writeseed(folder, "short.bin",
                      zu_testchunk::chunk("PEMI", zu_testchunk::cat({zu_testchunk::value("VERS", 6481),
                                                                     zu_testchunk::chunk("EMIT", zu_fuzz_bytes(
                                                                         whole.begin(), whole.begin() + 600))})));
    zu_particle_emitterfree(e);
    zu_fuzz_writeseed(folder, "empty.bin",
                      zu_testchunk::written([](int h) { zu_particle_emittersavechunck(nullptr, h); }));
}
