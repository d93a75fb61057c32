// Low memory and low-stack threads: the host keeps every engine address
// below 4 GiB, stacks included, so a string on the stack can be handed to a
// script by its 32-bit address.
#include "zu_platform.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <cstring>

#if defined(ZU_ASAN)
#include <sanitizer/asan_interface.h>
#endif

// The content tools' passes allocate working arrays of a few MiB at every
// call; given back to the system on free, they were faulted in again page
// by page at the next call, which cost trianglify more than its work at
// 5,000 faces. Blocks under 32 MiB come from the heap and up to 64 MiB
// freed at its top stays.
void zu_platform_keepfreedmemory(void)
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

void *zu_platform_maplow(size_t size)
{
    if (size == 0) return nullptr;
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (p == MAP_FAILED) return nullptr;
#if defined(ZU_ASAN)
    // A range mapped again may still carry the poison of its last use.
    ASAN_UNPOISON_MEMORY_REGION(p, size);
#endif
    return p;
}

void zu_platform_unmaplow(void *address, size_t size)
{
    if (address != nullptr && size != 0) munmap(address, size);
}

void zu_platform_preparelow(void *address, size_t size)
{
#if defined(MADV_POPULATE_WRITE)
    const uintptr_t page = 4096;
    uintptr_t from = (reinterpret_cast<uintptr_t>(address) + page - 1) & ~(page - 1);
    uintptr_t to = (reinterpret_cast<uintptr_t>(address) + size) & ~(page - 1);
    if (from < to) madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)address, (void)size;
#endif
}

namespace {

struct lowthread {
    int (*entry)(void *);
    void (*detachedentry)(void *);
    void *argument;
    int result;
    void *stack;
    size_t stacksize;
};

void *lowthread_run(void *data)
{
    lowthread *t = static_cast<lowthread *>(data);
    if (t->entry) {
        t->result = t->entry(t->argument);
        return nullptr;
    }
    // A detached thread owns its record; its stack stays mapped because the
    // thread is still running on it when it returns.
    void (*entry)(void *) = t->detachedentry;
    void *argument = t->argument;
    delete t;
    entry(argument);
    return nullptr;
}

size_t roundstack(size_t size)
{
    const size_t minimum = 256 * 1024;
    if (size < minimum) size = minimum;
    return (size + 65535) & ~static_cast<size_t>(65535);
}

int startlow(lowthread *t, pthread_t *id, bool detached)
{
    t->stacksize = roundstack(t->stacksize);
    t->stack = zu_platform_maplow(t->stacksize);
    if (t->stack == nullptr) return -1;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, t->stack, t->stacksize);
    if (detached) pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    int rc = pthread_create(id, &attr, lowthread_run, t);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        zu_platform_unmaplow(t->stack, t->stacksize);
        return -1;
    }
    return 0;
}

} // namespace

int zu_platform_runthread(int (*entry)(void *), void *argument, size_t stacksize)
{
    lowthread t{};
    t.entry = entry;
    t.argument = argument;
    t.stacksize = stacksize;
    pthread_t id;
    if (startlow(&t, &id, false) != 0) return -1;
    pthread_join(id, nullptr);
    zu_platform_unmaplow(t.stack, t.stacksize);
    return t.result;
}

int zu_platform_startthread(void (*entry)(void *), void *argument, size_t stacksize)
{
    lowthread *t = new lowthread{};
    t->detachedentry = entry;
    t->argument = argument;
    t->stacksize = stacksize;
    pthread_t id;
    if (startlow(t, &id, true) != 0) {
        delete t;
        return -1;
    }
    return 0;
}

void zu_platform_machinename(char *name, size_t size)
{
    if (name == nullptr || size == 0) return;
    struct utsname u;
    name[0] = 0;
    if (uname(&u) == 0) {
        strncpy(name, u.machine, size - 1);
        name[size - 1] = 0;
    }
}
