// Velkoran Zu levels: the path-finding graph list. The base owns every
// graph it holds; graphs keep their addresses while the list changes.
#include "zu_base.h"

#include "zu_array.h"
#include "zu_pathfind.h"
#include "zu_str.h"
#include "zu_sys.h"

namespace {

// Each function that changes the graph list calls this after its null test, because the flags are
// read through base.
void checkedit(zu_tbase *base)
{
    if (base->flags & ZU_BASE_FLAGINSTALLED) zu_sys_assert("Error, base is allready installed!", __FILE__, __LINE__);
}

} // namespace

int zu_base_insertpathfind(zu_tbase *base, zu_tpathfind *graph)
{
    if (base == nullptr || graph == nullptr) return 0;
    checkedit(base);
    // Passing the current count as the position appends the graph. Names are not compared, so two
    // graphs may share one. A graph must be held in one cell only, since freeing the list frees
    // the record behind each cell.
    zu_p32set(*zu_array_insertp32(base->nbpathfind, base->pathfind, base->nbpathfind), graph);
    return 0;
}

int zu_base_deletepathfind(zu_tbase *base, int index)
{
    if (base == nullptr || index < 0 || index >= base->nbpathfind) return 0;
    checkedit(base);
    // The index is already checked against the count, so this cell exists; its graph is freed
    // before the cell is removed.
    zu_pathfind_free(base->pathfind[index].get());
    zu_array_deletep32(base->nbpathfind, base->pathfind, index);
    return 0;
}

int zu_base_freepathfind(zu_tbase *base)
{
    if (base == nullptr) return 0;
    checkedit(base);
    // The graphs are freed while the count and cells still describe them.
    for (int i = 0; i < base->nbpathfind; i++)
        zu_pathfind_free(base->pathfind[i].get());
    zu_array_freep32(base->nbpathfind, base->pathfind);
    return 0;
}

int zu_base_getnbpathfind(zu_tbase *base) { return base == nullptr ? 0 : base->nbpathfind; }

zu_tpathfind *zu_base_getindexedpathfind(zu_tbase *base, int index)
{
    if (base == nullptr || index < 0 || index >= base->nbpathfind) return nullptr;
    return base->pathfind[index].get();
}

// With equal names at indices 1 and 3, the graph at 1 is returned.
zu_tpathfind *zu_base_getnamedpathfind(zu_tbase *base, const char *name)
{
    if (base == nullptr || name == nullptr) return nullptr;
    for (int i = 0; i < base->nbpathfind; i++)
        if (zu_str_cmpcase(zu_pathfind_getname(base->pathfind[i].get()), name) == 0) return base->pathfind[i].get();
    return nullptr;
}

// Matches by address. Since 0 also covers no match, compare the graph at index 0 when the
// difference matters.
int zu_base_getpathfindindex(zu_tbase *base, zu_tpathfind *graph)
{
    if (base == nullptr || graph == nullptr) return 0;
    for (int i = 0; i < base->nbpathfind; i++)
        if (base->pathfind[i].get() == graph) return i;
    return 0;
}
