// Velkoran Zu levels: the path list. Paths are owned records; a path's name
// is its key in the list.
#include "zu_base.h"

#include "zu_array.h"
#include "zu_path.h"
#include "zu_str.h"
#include "zu_sys.h"

namespace {

// Reads the flags through base, so callers test base for null first. Edits to the list belong to
// the time before the installed flag is set.
void assertedit(const zu_tbase *base)
{
    if ((base->flags & ZU_BASE_FLAGINSTALLED) != 0) zu_sys_assert(ZU_BASE_INSTALLEDERROR, __FILE__, __LINE__);
}

// Returns the lowest index whose name compares equal, or -1, which an empty list also gives.
// Callers must pass a non-null name.
int namedindex(zu_tbase *base, const char *name)
{
    for (int i = 0; i < base->nbpath; i++)
        if (zu_str_cmpcase(base->path[i]->name, name) == 0) return i;
    return -1;
}

} // namespace

// The list takes ownership of the path. With three paths, a name matching slot 1 replaces that
// record and leaves the count at 3; a new name goes to index 3.
void zu_base_insertpath(zu_tbase *base, zu_tpath *path)
{
    if (base == nullptr || path == nullptr) return;
    assertedit(base);
    int i = namedindex(base, path->name);
    if (i >= 0) {
        // Inserting a path already in its slot must not free it.
        if (base->path[i].get() == path) return;
        zu_path_free(base->path[i].get());
        zu_p32set(base->path[i], path);
        return;
    }
    zu_p32<zu_tpath> *cell = zu_array_insertp32(base->nbpath, base->path, base->nbpath);
    zu_p32set(*cell, path);
}

void zu_base_deletepath(zu_tbase *base, int index)
{
    if (base == nullptr || index < 0 || index >= base->nbpath) return;
    assertedit(base);
    // The record goes first, while its cell still holds the address.
    zu_path_free(base->path[index].get());
    zu_array_deletep32(base->nbpath, base->path, index);
}

void zu_base_copypath(zu_tbase *base, int index)
{
    if (base == nullptr || index < 0 || index >= base->nbpath) return;
    assertedit(base);
    zu_tpath *copy = zu_path_copy(base->path[index].get());
    zu_p32<zu_tpath> *cell = zu_array_insertp32(base->nbpath, base->path, base->nbpath);
    zu_p32set(*cell, copy);
}

int zu_base_freepath(zu_tbase *base)
{
    if (base == nullptr) return 0;
    assertedit(base);
    // Records are freed before the cells, which hold the addresses needed to reach them.
    for (int i = 0; i < base->nbpath; i++)
        zu_path_free(base->path[i].get());
    if (base->path) zu_array_freep32(base->nbpath, base->path);
    base->nbpath = 0;
    return 0;
}

int zu_base_getnbpath(zu_tbase *base) { return base == nullptr ? 0 : base->nbpath; }

zu_tpath *zu_base_getindexedpath(zu_tbase *base, int index)
{
    if (base == nullptr || index < 0 || index >= base->nbpath) return nullptr;
    return base->path[index].get();
}

zu_tpath *zu_base_getnamedpath(zu_tbase *base, const char *name)
{
    if (base == nullptr || name == nullptr) return nullptr;
    // A failed search passes -1 on, and the range check there turns it into nullptr.
    return zu_base_getindexedpath(base, namedindex(base, name));
}

// Compares addresses, not names. A result of 0 means the first path, no match or a null argument.
int zu_base_getpathindex(zu_tbase *base, zu_tpath *path)
{
    if (base == nullptr || path == nullptr) return 0;
    for (int i = 0; i < base->nbpath; i++)
        if (base->path[i].get() == path) return i;
    return 0;
}
