// Velkoran Zu native plug-ins: parameter slots, the callback registry and
// external libraries.
#include "zu_plugin.h"

#include "zu_driver.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_xarray.h"

#include <cstring>
#include <strings.h>

// Keeps named native functions and lets engine, scripts and external libraries call them through
// one shared state, ptr_tplugin. A caller puts arguments in the parameter slots, finds an entry by
// name or by walking, and runs it; the callback reads the slots back and returns one 32-bit word.
// The typed getters, setters and runners are different readings of those same words. An external
// library is opened, checked for its exports, given a table of function addresses and recorded, so
// that it can register callbacks of its own and later be told to leave before it is closed.
tplugin ptr_tplugin;

namespace {

// Bounds check shared by the slot accessors: outside 0 to 15 a read gives zero and a write is
// dropped.
bool slotok(int index) { return index >= 0 && index < 16; }

tplugincallback *first() { return static_cast<tplugincallback *>(zu_xarray_getcellfirst(ptr_tplugin.callback, 0)); }

tplugincallback *after(tplugincallback *e)
{
    return static_cast<tplugincallback *>(zu_xarray_getnextcell(ptr_tplugin.callback, e));
}

// The first entry the name matches: same first byte, then equal ignoring
// case.
tplugincallback *match(const char *name)
{
    // An entry whose name was removed has a null text and is passed over, so it can still be
    // walked to but not found here.
    if (name == nullptr) return nullptr;
    for (tplugincallback *e = first(); e != nullptr; e = after(e)) {
        const char *n = e->name.get();
        if (n != nullptr && n[0] == name[0] && zu_str_cmpcase(n, name) == 0) return e;
    }
    return nullptr;
}

// Fills a walk's outputs from the entry (cleared first).
tplugincallback *found(tplugincallback *e, char *name, zu_tpluginfunction *function)
{
    if (name != nullptr) name[0] = 0;
    if (function != nullptr) *function = nullptr;
    if (e == nullptr) return nullptr;
    if (name != nullptr && e->name) {
        size_t n = strnlen(e->name.get(), 511);
        memcpy(name, e->name.get(), n);
        name[n] = 0;
    }
    // The entry stores the function as a 32-bit address; it becomes a callable pointer again only
    // here.
    if (function != nullptr) *function = zu_ptr<void()>(e->function);
    return e;
}

void releasename(tplugincallback *e)
{
    // Clearing the address marks the entry as nameless, so later lookups do not read the freed
    // text.
    zu_mem_dealloc(e->name.get());
    e->name.address = 0;
}

// Runs a callback with the parameter slots as its arguments: its result
// word, the function called through its own type.
uint32_t run(tplugincallback *entry)
{
    if (entry == nullptr || ptr_tplugin.callback == nullptr) return 0;
    // The earlier mode is remembered because a callback may run another entry. The inner call then
    // finds the mode already on and leaves it on, and only the outermost call ends it; otherwise
    // the outer callback would lose plug-in argument mode halfway through.
    int was = zu_wex_ispluginargument();
    zu_wex_pluginargumentbegin();
    uint32_t r = zu_wex_callnative(entry->function);
    if (!was) zu_wex_pluginargumentend();
    return r;
}

void *entrypoint(void *library, const char *name) { return zu_driver_getlibrary(library, name); }

} // namespace

void zu_plugin_fillexternplugin(zu_texternplugin *table)
{
    // The typed pointer selects the (int, char *) form of the function; a direct cast to const
    // void * could not choose between overloads.
    int (*getstring)(int, char *) = zu_wex_getargumentstring;
    // The position is the contract: a library finds each function by its slot number, for example
    // callbackinsert at 15 and callbackrunvoidfunction at 24. Reordering or inserting a row would
    // make existing libraries call the wrong function.
    const void *words[ZU_EXTERNPLUGIN_NBSLOT] = {
        nullptr,
        reinterpret_cast<const void *>(zu_wex_getargumentstringonly),
        reinterpret_cast<const void *>(getstring),
        reinterpret_cast<const void *>(zu_wex_getargumentint),
        reinterpret_cast<const void *>(zu_wex_getargumentfloat),
        reinterpret_cast<const void *>(zu_wex_getargumentvoid),
        reinterpret_cast<const void *>(zu_wex_setargumentint),
        reinterpret_cast<const void *>(zu_wex_setargumentfloat),
        reinterpret_cast<const void *>(zu_wex_setargumentvoid),
        reinterpret_cast<const void *>(zu_plugin_callbackgetintparameter),
        reinterpret_cast<const void *>(zu_plugin_callbacksetintparameter),
        reinterpret_cast<const void *>(zu_plugin_callbackgetfloatparameter),
        reinterpret_cast<const void *>(zu_plugin_callbacksetfloatparameter),
        reinterpret_cast<const void *>(zu_plugin_callbackgetvoidparameter),
        reinterpret_cast<const void *>(zu_plugin_callbacksetvoidparameter),
        reinterpret_cast<const void *>(zu_plugin_callbackinsert),
        reinterpret_cast<const void *>(zu_plugin_callbackdelete),
        reinterpret_cast<const void *>(zu_plugin_callbackfree),
        reinterpret_cast<const void *>(zu_plugin_callbackgetindexedfunction),
        reinterpret_cast<const void *>(zu_plugin_callbackgetlastfunction),
        reinterpret_cast<const void *>(zu_plugin_callbackgetnextfunction),
        reinterpret_cast<const void *>(zu_plugin_callbackgetnamedfunction),
        reinterpret_cast<const void *>(zu_plugin_callbackrunintfunction),
        reinterpret_cast<const void *>(zu_plugin_callbackrunfloatfunction),
        reinterpret_cast<const void *>(zu_plugin_callbackrunvoidfunction),
    };
    for (int i = 0; i < ZU_EXTERNPLUGIN_NBSLOT; i++)
        table->slot[i] = zu_addr32(words[i]);
}

// Zeroes the slots and both list pointers without releasing anything, so lists still in use must
// be freed beforehand.
void zu_plugin_install(void) { memset(&ptr_tplugin, 0, sizeof ptr_tplugin); }

// Takes the libraries down in installation order, then the registry. The registry can go last
// because freeing it touches only names and cells and does not call into the closed libraries.
void zu_plugin_uninstall(void)
{
    zu_txarray *list = ptr_tplugin.library;
    int n = zu_xarray_getnbcell(list);
    for (int i = 0; i < n; i++) {
        void *library = zu_ptr<void>(*static_cast<uint32_t *>(zu_xarray_getcell(list, i, 0)));
        void *leave = entrypoint(library, "zu_externplugin_uninstall");
        // The library's leave function returns the table it was given at installation, and the
        // block is freed on this side, where it was allocated. This has to precede the close,
        // since the function's code lives in the library.
        if (leave != nullptr) zu_mem_dealloc(reinterpret_cast<zu_texternplugin *(*)(void)>(leave)());
        zu_driver_closelibrary(library);
    }
    zu_xarray_free(list);
    // zu_plugin_callbackfree also frees ptr_tplugin.library, so the pointer must be null by then
    // or the list would be freed twice.
    ptr_tplugin.library = nullptr;
    zu_plugin_callbackfree();
}

int zu_plugin_callbackgetintparameter(int index) { return slotok(index) ? (int)ptr_tplugin.parameter[index] : 0; }

float zu_plugin_callbackgetfloatparameter(int index)
{
    float f = 0.0f;
    // Copies the bits without converting the number. A slot set to 1.0f holds 0x3F800000, which
    // this returns as 1.0f but the int getter returns as 1065353216, so both sides must agree on a
    // slot's type.
    if (slotok(index)) memcpy(&f, &ptr_tplugin.parameter[index], 4);
    return f;
}

int32_t zu_plugin_callbackgetlongparameter(int index)
{
    return slotok(index) ? (int32_t)ptr_tplugin.parameter[index] : 0;
}

void *zu_plugin_callbackgetvoidparameter(int index)
{
    return slotok(index) ? zu_ptr<void>(ptr_tplugin.parameter[index]) : nullptr;
}

void zu_plugin_callbacksetintparameter(int index, int value)
{
    if (slotok(index)) ptr_tplugin.parameter[index] = (uint32_t)value;
}

void zu_plugin_callbacksetfloatparameter(int index, float value)
{
    if (slotok(index)) memcpy(&ptr_tplugin.parameter[index], &value, 4);
}

void zu_plugin_callbacksetlongparameter(int index, int32_t value)
{
    if (slotok(index)) ptr_tplugin.parameter[index] = (uint32_t)value;
}

void zu_plugin_callbacksetvoidparameter(int index, void *value)
{
    // Slots are 32 bits wide, so a pointer is kept in its 32-bit address form and widened again by
    // the void getter.
    if (slotok(index)) ptr_tplugin.parameter[index] = zu_addr32(value);
}

// Looks the name up first, so a name has one place in the registry: re-registering it swaps the
// function while the handle, index and stored name stay as they were. Returns null for a null name
// or function, or when no cell can be added.
tplugincallback *zu_plugin_callbackinsert(const char *name, zu_tpluginfunction function)
{
    if (function == nullptr || name == nullptr) return nullptr;
    uint32_t f = zu_addr32(reinterpret_cast<void *>(function));
    tplugincallback *e = match(name);
    if (e != nullptr) {
        e->function = f;
        return e;
    }
    // The list is made on the first insertion, and again after zu_plugin_callbackfree has set the
    // pointer back to null.
    if (ptr_tplugin.callback == nullptr)
        ptr_tplugin.callback = zu_xarray_newdynamicfreelist((int)sizeof(tplugincallback));
    e = static_cast<tplugincallback *>(zu_xarray_insertcellend(ptr_tplugin.callback));
    if (e == nullptr) return nullptr;
    // At most 511 bytes are kept, so that the name and its terminator fit the 512-byte text the
    // walks fill.
    size_t n = strnlen(name, 511);
    char *copy = static_cast<char *>(zu_mem_alloc((int)n + 1));
    memcpy(copy, name, n);
    copy[n] = 0;
    zu_p32set(e->name, copy);
    e->function = f;
    return e;
}

void zu_plugin_callbackdelete(tplugincallback *entry)
{
    if (entry == nullptr || ptr_tplugin.callback == nullptr) return;
    // The name goes first, because the entry is the cell itself and cannot be read once the cell
    // is deleted. The handle is invalid afterwards.
    releasename(entry);
    zu_xarray_deletecurrentcell(ptr_tplugin.callback, entry);
}

void zu_plugin_callbackremovename(tplugincallback *entry)
{
    // The cell and its function stay, so the handle can still be run and the index order does not
    // change; inserting the same name later creates a new entry.
    if (entry != nullptr) releasename(entry);
}

void zu_plugin_callbackfree(void)
{
    // Only the names are released inside the loop; the cells must survive until the walk is over,
    // since each step starts from the current cell.
    for (tplugincallback *e = first(); e != nullptr; e = after(e))
        releasename(e);
    zu_xarray_free(ptr_tplugin.callback);
    // The list of libraries is forgotten, its block not leaked; the
    // libraries stay open.
    zu_xarray_free(ptr_tplugin.library);
    // Also zeroes the sixteen parameter slots, so arguments set before this call are lost.
    memset(&ptr_tplugin, 0, sizeof ptr_tplugin);
}

int zu_plugin_callbackgetnbfunction(void) { return zu_xarray_getnbcell(ptr_tplugin.callback); }

tplugincallback *zu_plugin_callbackgetindexedfunction(int index, char *name, zu_tpluginfunction *function)
{
    tplugincallback *e = nullptr;
    if (ptr_tplugin.callback != nullptr && index >= 0)
        e = static_cast<tplugincallback *>(zu_xarray_getcell(ptr_tplugin.callback, index, 0));
    return found(e, name, function);
}

tplugincallback *zu_plugin_callbackgetnextfunction(tplugincallback *entry, char *name, zu_tpluginfunction *function)
{
    return found(entry == nullptr ? nullptr : after(entry), name, function);
}

tplugincallback *zu_plugin_callbackgetlastfunction(tplugincallback *entry, char *name, zu_tpluginfunction *function)
{
    tplugincallback *e = nullptr;
    if (entry != nullptr) e = static_cast<tplugincallback *>(zu_xarray_getlastcell(ptr_tplugin.callback, entry));
    return found(e, name, function);
}

tplugincallback *zu_plugin_callbackgetnamedfunction(const char *name) { return match(name); }

// Returns the registry's own text, not a copy: it must not be freed, and it ends with the entry or
// its name. Null once the name has been removed.
const char *zu_plugin_callbackgetname(tplugincallback *entry) { return entry == nullptr ? nullptr : entry->name.get(); }

// Finds the position by walking from the first entry, comparing addresses without reading through
// the handle. A null entry or absent registry gives 0, which is also a real position, so a
// membership test must rule those out before checking for -1.
int zu_plugin_callbackgetindex(tplugincallback *entry)
{
    if (entry == nullptr || ptr_tplugin.callback == nullptr) return 0;
    int i = 0;
    for (tplugincallback *e = first(); e != nullptr; e = after(e), i++)
        if (e == entry) return i;
    return -1;
}

int zu_plugin_callbackrunintfunction(tplugincallback *entry) { return (int32_t)run(entry); }

float zu_plugin_callbackrunfloatfunction(tplugincallback *entry)
{
    // The result word holds the float's bits, so it is copied rather than converted; an entry that
    // cannot run gives 0, which reads as 0.0f.
    uint32_t w = run(entry);
    float f;
    memcpy(&f, &w, 4);
    return f;
}

int32_t zu_plugin_callbackrunlongfunction(tplugincallback *entry) { return (int32_t)run(entry); }

void *zu_plugin_callbackrunvoidfunction(tplugincallback *entry) { return zu_ptr<void>(run(entry)); }

// Opens a library, prepares the registry and the table, then lets the library install itself.
// Returns the handle that zu_plugin_uninstalllibrary expects, or null if the file does not open or
// lacks an export.
void *zu_plugin_installlibrary(const char *filename)
{
    void *library = zu_driver_openlibrary(filename);
    if (library == nullptr) return nullptr;
    void *install = entrypoint(library, "zu_externplugin_install");
    // All three exports must exist before anything is recorded, so a refused library leaves no
    // trace in the state. The uninstall and ginstall addresses are not kept; they are looked up
    // again when needed.
    if (install == nullptr || entrypoint(library, "zu_externplugin_uninstall") == nullptr ||
        entrypoint(library, "zu_externplugin_ginstall") == nullptr) {
        zu_driver_closelibrary(library);
        return nullptr;
    }
    // The registry then holds every engine operation under its name.
    zu_wextools_ginstall(zu_ptr<zu_twex>(1));
    zu_texternplugin *table = static_cast<zu_texternplugin *>(zu_mem_alloc((int)sizeof(zu_texternplugin)));
    zu_plugin_fillexternplugin(table);
    // fillexternplugin leaves word 0 empty, and the library's own handle goes there.
    table->slot[0] = zu_addr32(library);
    if (ptr_tplugin.library == nullptr) ptr_tplugin.library = zu_xarray_newarray(4);
    *static_cast<uint32_t *>(zu_xarray_insertcellend(ptr_tplugin.library)) = zu_addr32(library);
    // The library is already in the list when its install code runs. It receives the table and has
    // to return it from its uninstall export, where the block is freed.
    reinterpret_cast<void (*)(zu_texternplugin *)>(install)(table);
    return library;
}

void zu_plugin_uninstalllibrary(void *library)
{
    zu_txarray *list = ptr_tplugin.library;
    int n = zu_xarray_getnbcell(list);
    for (int i = 0; i < n; i++) {
        // A handle that is not in the list is ignored: nothing is called or closed. If a handle is
        // listed twice, one call drops one record.
        if (zu_ptr<void>(*static_cast<uint32_t *>(zu_xarray_getcell(list, i, 0))) != library) continue;
        zu_xarray_deletecell(list, i);
        // An empty list is freed and its pointer cleared, so that the next installation creates a
        // new one.
        if (zu_xarray_getnbcell(list) == 0) {
            zu_xarray_free(list);
            ptr_tplugin.library = nullptr;
        }
        void *leave = entrypoint(library, "zu_externplugin_uninstall");
        if (leave != nullptr) zu_mem_dealloc(reinterpret_cast<zu_texternplugin *(*)(void)>(leave)());
        zu_driver_closelibrary(library);
        // The loop must stop here: n still counts the deleted cell, and list may already be freed.
        return;
    }
}
