// Velkoran Zu allocation front end.
#include "zu_mem.h"

#include "zu_dsp.h"
#include "zu_lowmem.h"

#include <cstring>

tmem ptr_tmem;

namespace {

bool lowmemup() { return ptr_tlowmem.total != 0; }

const int32_t LOWMEMCLASS = -1;

} // namespace

void zu_mem_install(void)
{
    for (auto &p : ptr_tmem.pool) p = nullptr;
}

void zu_mem_uninstall(void)
{
    for (auto &p : ptr_tmem.pool) p = nullptr;
}

void zu_mem_usefreelist(void) { ptr_tmem.flags &= ~1; }
void zu_mem_nofreelist(void) { ptr_tmem.flags |= 1; }
int zu_mem_isfreelistused(void) { return ptr_tmem.flags & 1; }

void *zu_mem_allocdebug(int size, const char *file, int line)
{
    if (size == 0) return nullptr;
    if (!lowmemup()) return zu_lowmem_allocdebug(size, file, line);
    uint8_t *p = static_cast<uint8_t *>(zu_lowmem_allocdebug(size + 4, file, line));
    memcpy(p, &LOWMEMCLASS, 4);
    return p + 4;
}

void *zu_mem_clearallocdebug(int size, const char *file, int line)
{
    if (!lowmemup()) return zu_lowmem_clearallocdebug(size, file, line);
    void *p = zu_mem_allocdebug(size, file, line);
    if (p != nullptr) zu_dsp_fill(p, 0, size);
    return p;
}

void *zu_mem_copyallocdebug(const void *pointer, int size, const char *file, int line)
{
    if (!lowmemup()) return zu_lowmem_copyallocdebug(pointer, size, file, line);
    if (pointer == nullptr || size == 0) return nullptr;
    void *p = zu_mem_allocdebug(size, file, line);
    zu_dsp_move(pointer, p, size);
    return p;
}

void *zu_mem_reallocdebug(void *pointer, int size, const char *file, int line)
{
    if (!lowmemup()) return zu_lowmem_reallocdebug(pointer, size, file, line);
    if (size == 0) {
        zu_mem_deallocdebug(pointer, file, line);
        return nullptr;
    }
    if (pointer == nullptr) return zu_mem_allocdebug(size, file, line);
    uint8_t *base = static_cast<uint8_t *>(pointer) - 4;
    int32_t cls;
    memcpy(&cls, base, 4);
    if (cls == LOWMEMCLASS) {
        uint8_t *p = static_cast<uint8_t *>(zu_lowmem_reallocdebug(base, size + 4, file, line));
        return p + 4;
    }
    void *p = zu_mem_allocdebug(size, file, line);
    int old = zu_mem_getsize(pointer);
    zu_dsp_move(pointer, p, size < old ? size : old);
    zu_mem_deallocdebug(pointer, file, line);
    return p;
}

void zu_mem_deallocdebug(void *pointer, const char *file, int line)
{
    if (pointer == nullptr) return;
    if (!lowmemup()) {
        zu_lowmem_deallocdebug(pointer, file, line);
        return;
    }
    uint8_t *base = static_cast<uint8_t *>(pointer) - 4;
    zu_lowmem_deallocdebug(base, file, line);
}

int zu_mem_getsize(const void *pointer)
{
    if (pointer == nullptr) return 0;
    if (!lowmemup()) return zu_lowmem_getsize(pointer);
    const uint8_t *base = static_cast<const uint8_t *>(pointer) - 4;
    int32_t cls;
    memcpy(&cls, base, 4);
    if (cls >= 0 && cls <= 3) return cls * 128 + 124;
    return zu_lowmem_getsize(base) - 4;
}
