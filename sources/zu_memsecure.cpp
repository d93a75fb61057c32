// Velkoran Zu tracked allocations.
#include "zu_memsecure.h"

#include "zu_dsp.h"
#include "zu_lowmem.h"
#include "zu_mem.h"

// The list is itself a zu_mem block, made by the first tracked allocation and null while the count
// is 0.
uint32_t *zu_memsecure_listalloc;
int32_t zu_memsecure_nballoc;

namespace {

[[noreturn]] void notallocated() { zu_lowmem_error("Memsecure: Block not allocated!", nullptr); }

// Appends a slot for address; the list grows one slot at a time.
void track(void *address, const char *file, int line)
{
    // Raised first so that count * 4 is the new byte size: the third slot asks for 12 bytes and is
    // written at index 2.
    zu_memsecure_nballoc++;
    if (zu_memsecure_nballoc == 1)
        zu_memsecure_listalloc = static_cast<uint32_t *>(zu_mem_allocdebug(4, file, line));
    else
        zu_memsecure_listalloc =
            static_cast<uint32_t *>(zu_mem_reallocdebug(zu_memsecure_listalloc, zu_memsecure_nballoc * 4, file, line));
    zu_memsecure_listalloc[zu_memsecure_nballoc - 1] = zu_addr32(address);
}

// The slot holding pointer; an address the list never handed out (or no
// list at all) is fatal, so that a stray release cannot damage the heaps.
int findslot(const void *pointer)
{
    if (zu_memsecure_nballoc == 0) notallocated();
    uint32_t a = zu_addr32(pointer);
    for (int i = 0; i < zu_memsecure_nballoc; i++)
        if (zu_memsecure_listalloc[i] == a) return i;
    notallocated();
}

} // namespace

// Forgets the list without freeing it; zu_memsecure_resetdebug is the call that gives the list
// block back.
void zu_memsecure_init(void)
{
    zu_memsecure_nballoc = 0;
    zu_memsecure_listalloc = nullptr;
}

// Frees the list but not the blocks recorded in it. They stay allocated, and releasing one through
// this module afterwards is fatal.
void zu_memsecure_resetdebug(const char *file, int line)
{
    if (zu_memsecure_nballoc != 0) zu_mem_deallocdebug(zu_memsecure_listalloc, file, line);
    zu_memsecure_nballoc = 0;
    zu_memsecure_listalloc = nullptr;
}

void *zu_memsecure_allocdebug(int size, const char *file, int line)
{
    // The slot is appended first and holds 0 until the address is known; it is still the last one
    // when filled in below.
    track(nullptr, file, line);
    void *p = zu_mem_allocdebug(size, file, line);
    zu_memsecure_listalloc[zu_memsecure_nballoc - 1] = zu_addr32(p);
    return p;
}

void *zu_memsecure_clearallocdebug(int size, const char *file, int line)
{
    track(nullptr, file, line);
    void *p = zu_mem_clearallocdebug(size, file, line);
    zu_memsecure_listalloc[zu_memsecure_nballoc - 1] = zu_addr32(p);
    return p;
}

void *zu_memsecure_copyallocdebug(const void *pointer, int size, const char *file, int line)
{
    // Without a source the block starts cleared rather than unread.
    if (pointer == nullptr) return zu_memsecure_clearallocdebug(size, file, line);
    void *p = zu_memsecure_allocdebug(size, file, line);
    if (p != nullptr) zu_dsp_move(pointer, p, size);
    return p;
}

void *zu_memsecure_reallocdebug(void *pointer, int size, const char *file, int line)
{
    // Looked up before the heap is touched, so an unknown address stops here. The old slot is
    // zeroed and the result gets a new last slot, so each call lengthens the list by one, even if
    // the block did not move.
    int slot = findslot(pointer);
    zu_memsecure_listalloc[slot] = 0;
    void *p = zu_mem_reallocdebug(pointer, size, file, line);
    track(p, file, line);
    return p;
}

void zu_memsecure_deallocdebug(void *pointer, const char *file, int line)
{
    int slot = findslot(pointer);
    zu_mem_deallocdebug(pointer, file, line);
    zu_memsecure_listalloc[slot] = 0;
}

void zu_memsecure_deallocalldebug(const char *file, int line)
{
    // The list is empty again after a full release, so a second call in a row is fatal.
    if (zu_memsecure_nballoc == 0) notallocated();
    for (int i = 0; i < zu_memsecure_nballoc; i++) {
        if (zu_memsecure_listalloc[i] == 0) continue;
        zu_mem_deallocdebug(zu_ptr<void>(zu_memsecure_listalloc[i]), file, line);
        zu_memsecure_listalloc[i] = 0;
    }
    // Freed after the loop, which still reads the addresses from it.
    zu_mem_deallocdebug(zu_memsecure_listalloc, file, line);
    zu_memsecure_nballoc = 0;
    zu_memsecure_listalloc = nullptr;
}
