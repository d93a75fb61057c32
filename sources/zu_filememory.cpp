// Velkoran Zu memory files.
#include "zu_filememory.h"

#include "zu_array.h"
#include "zu_dsp.h"
#include "zu_file.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_xarray.h"

namespace {

zu_tfilememorysource source = nullptr;
bool asking = false; // the source's own mounts ask nothing

// Appends a memory file of size zeroed bytes; returns its record.
tfilememory *append(const char *name, int size)
{
    zu_filememory_want(name);
    tfilememory *m = static_cast<tfilememory *>(zu_array_insertcellenddebug(
        &ptr_tfileglobal.nbfilememory, reinterpret_cast<void **>(&ptr_tfileglobal.filememory), sizeof(tfilememory),
        __FILE__, __LINE__));
    int length = zu_str_getsize(name);
    m->name = static_cast<char *>(zu_mem_alloc(length + 1));
    if (length > 0) zu_dsp_move(name, m->name, length);
    m->name[length] = 0;
    m->key = zu_filememory_namekey(m->name);
    m->contents = zu_xarray_newfastarraydebug(1, __FILE__, __LINE__);
    if (size > 0) zu_xarray_insertblock(m->contents, 0, size);
    return m;
}

int oldest(const char *name) { return zu_filememory_find(name, 0); }

} // namespace

uint32_t zu_filememory_namekey(const char *name)
{
    // FNV-1a over the letters folded as zu_str_cmpcase folds them, as far
    // as it reads (a whole string buffer at most).
    uint32_t h = 2166136261u;
    if (name == nullptr) return h;
    for (int i = 0; i < ZU_STRSIZE && name[i] != 0; i++) {
        uint32_t c = (uint8_t)name[i];
        if (c - 'A' < 26u) c += 32;
        h = (h ^ c) * 16777619u;
    }
    return h;
}

int zu_filememory_find(const char *name, int newest)
{
    if (name == nullptr) return -1;
    zu_filememory_want(name);
    const tfileglobal &g = ptr_tfileglobal;
    const uint32_t key = zu_filememory_namekey(name);
    // The keys rule out nearly every other file without reading its name.
    if (newest != 0) {
        for (int i = g.nbfilememory - 1; i >= 0; i--)
            if (g.filememory[i].key == key && zu_str_cmpcase(g.filememory[i].name, name) == 0) return i;
    } else {
        for (int i = 0; i < g.nbfilememory; i++)
            if (g.filememory[i].key == key && zu_str_cmpcase(g.filememory[i].name, name) == 0) return i;
    }
    return -1;
}

void zu_filememory_install(const char *name)
{
    int size = 0;
    int handle = zu_file_openwhole(name, &size);
    if (handle < 0) return;
    tfilememory *m = append(name, size);
    zu_file_read(handle, zu_xarray_getptrcell(m->contents), size);
    zu_file_close(handle);
}

void zu_filememory_directinstall(const char *name, const void *buffer, int size)
{
    if (buffer == nullptr || size < 0) size = 0;
    // Copied in without clearing first: a large file is written once.
    tfilememory *m = append(name, 0);
    if (size > 0) zu_xarray_insertarray(m->contents, 0, size, buffer);
}

zu_txarray *zu_filememory_directcreate(const char *name) { return append(name, 0)->contents; }

void zu_filememory_getbuffer(const char *name, void **pointer, int *size)
{
    int i = oldest(name);
    zu_txarray *contents = i < 0 ? nullptr : ptr_tfileglobal.filememory[i].contents;
    if (pointer != nullptr) *pointer = contents == nullptr ? nullptr : zu_xarray_getptrcell(contents);
    if (size != nullptr) *size = zu_xarray_getnbcell(contents);
}

void zu_filememory_uninstall(const char *name)
{
    int i = oldest(name);
    if (i < 0) return;
    tfilememory *m = &ptr_tfileglobal.filememory[i];
    zu_mem_dealloc(m->name);
    zu_xarray_free(m->contents);
    zu_array_deletecelldebug(&ptr_tfileglobal.nbfilememory, reinterpret_cast<void **>(&ptr_tfileglobal.filememory),
                             sizeof(tfilememory), i, __FILE__, __LINE__);
    // Handles refer to memory files by index: those on the removed file fail
    // from now on, those on later files follow their file down the table.
    for (int h = 0; h < ptr_tfileglobal.nbfile; h++) {
        tfile *f = &ptr_tfileglobal.file[h];
        if (f->kind != ZU_FILE_MEMORY) continue;
        if (f->index == i) {
            f->index = -1;
            f->status = -1;
        } else if (f->index > i) {
            f->index--;
        }
    }
}

void zu_filememory_want(const char *name)
{
    if (source == nullptr || asking || name == nullptr) return;
    asking = true;
    source(name);
    asking = false;
}

void zu_filememory_setsource(zu_tfilememorysource newsource)
{
    // By index: the old source may add files while it is asked.
    for (int i = 0; i < ptr_tfileglobal.nbfilememory; i++)
        zu_filememory_want(ptr_tfileglobal.filememory[i].name);
    source = newsource;
}
