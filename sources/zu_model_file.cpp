// Velkoran Zu models: the MDEL chunk. Children are found by tag, so the
// reader takes them in any order; each is read whole and every count is
// held against the bytes its chunk really has.
#include "zu_model.h"

#include "zu_base.h"
#include "zu_crunch.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_skin.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include <cstring>

namespace {

const int RED = 0x8000;
// Names are packed strings after this version, fixed 512-byte fields up to it.
const int PACKEDNAMES = 6226;
// The mass follows the cylinder after this version.
const int MASS = 6231;

// A child of the open chunk read whole; released on scope exit.
struct tchunk {
    uint8_t *bytes = nullptr;
    int size = 0;
    bool found = false;
    tchunk(int file, int limit, int fileend, const char *tag)
    {
        bytes = zu_filechunck_readwhole(file, limit, fileend, tag, &size, &found);
    }
    tchunk(const tchunk &) = delete;
    tchunk &operator=(const tchunk &) = delete;
    ~tchunk()
    {
        if (bytes != nullptr) zu_mem_dealloc(bytes);
    }
    zu_tchunkreader reader() const { return zu_tchunkreader{bytes, size, 0, bytes != nullptr}; }
};

// A name out of the reader: packed (two 16-bit lengths and LZ bytes) or a
// fixed 512-byte field. A longer text than a tstr holds is cut.
bool readname(zu_tchunkreader &r, int version, char *name)
{
    return version <= PACKEDNAMES ? r.fixedstring(name, ZU_STRSIZE) : r.packedstring(name);
}

// The groups of a GANI chunk; false, with the groups read so far left in
// the model for the caller to free, when a count or a name does not fit.
bool readgroups(zu_tchunkreader &r, int version, zu_tmodel *model)
{
    int32_t g = r.int32();
    // A group takes at least a name and its member count.
    int least = (version <= PACKEDNAMES ? ZU_STRSIZE : 4) + 4;
    if (!r.ok || !r.count(g, least)) return false;
    if (g == 0) return true;
    auto *cells = static_cast<tgroupanim *>(zu_mem_clearalloc((int)sizeof(tgroupanim) * g));
    zu_p32set(model->groupanim, cells);
    model->nbgroupanim = g;
    for (int i = 0; i < g; i++) {
        tgroupanim &cell = cells[i];
        if (!readname(r, version, cell.name)) return false;
        int32_t m = r.int32();
        if (!r.ok || !r.count(m, 4)) return false;
        if (m == 0) continue;
        auto *members = static_cast<int32_t *>(zu_mem_alloc((int)sizeof(int32_t) * m));
        for (int j = 0; j < m; j++)
            members[j] = r.int32();
        zu_p32set(cell.anim, members);
        cell.nbanim = m;
    }
    return r.ok;
}

bool readint(int file, int limit, int fileend, const char *tag, int32_t *value)
{
    tchunk k(file, limit, fileend, tag);
    zu_tchunkreader r = k.reader();
    int32_t v = r.int32();
    if (!r.ok) return false;
    *value = v;
    return true;
}

void writeint(int file, const char *tag, int32_t value)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_writeint32(file, value);
    zu_filechunck_close(file);
}

// Reports a required child that is missing or damaged (the console opens
// only where someone can close it); the caller then closes MDEL.
void fail(const char *text) { zu_winbox_consolerror(text, RED); }

} // namespace

zu_tmodel *zu_model_loadchunck(zu_tbase *base, int file, int limit, int offset)
{
    if (base == nullptr) return nullptr;
    int fileend = zu_file_getlength(file);
    if (zu_filechunck_openread(file, limit, "MDEL", offset) < 0) {
        zu_winbox_printcolorconsol("zu_model_loadchunk() error: [MDEL] not found!", RED);
        return nullptr;
    }
    int32_t version = 0;
    readint(file, limit, fileend, "VERS", &version);
    tstr name;
    bool named = false;
    {
        tchunk k(file, limit, fileend, "NAME");
        zu_tchunkreader r = k.reader();
        if (k.found) {
            if (version <= PACKEDNAMES) {
                // Old files may hold a shorter field; whatever is there is the name.
                memset(name, 0, sizeof name);
                if (k.bytes != nullptr) memcpy(name, k.bytes, (size_t)(k.size < ZU_STRSIZE ? k.size : ZU_STRSIZE));
                name[ZU_STRSIZE - 1] = 0;
                named = k.bytes != nullptr;
            } else {
                named = readname(r, version, name);
            }
        }
    }
    if (!named) {
        fail("zu_base_loadchunk() error: [NAME] not found in [MDEL]!");
        zu_filechunck_close(file);
        return nullptr;
    }

    // Appending releases the script owners of every model of the base.
    zu_base_insertmodel(base, name);
    int index = zu_base_getnbmodel(base) - 1;
    zu_tmodel *model = zu_base_getindexedmodel(base, index);
    if (model == nullptr) {
        zu_filechunck_close(file);
        return nullptr;
    }
    readint(file, limit, fileend, "FLAG", &model->flags);
    readint(file, limit, fileend, "DYNL", &model->dynamiclighttype);
    {
        tchunk k(file, limit, fileend, "CYLD");
        zu_tchunkreader r = k.reader();
        float radius = r.real(), height = r.real();
        int32_t mass = version > MASS ? r.int32() : 0;
        if (r.ok) {
            model->colradius = radius;
            model->colheight = height;
            model->mass = mass < 0 ? 0 : mass > 255 ? 255 : mass;
        }
    }
    if (zu_filechunck_openread(file, limit, "SKIN", 0) >= 0 || zu_filechunck_openread(file, limit, "WMDL", 0) >= 0) {
        zu_filechunck_close(file);
        zu_p32set(model->skin, zu_skin_loadchunck(base->world.get(), file, limit, 0));
    }

    bool grouped = false;
    {
        tchunk k(file, limit, fileend, "GANI");
        zu_tchunkreader r = k.reader();
        grouped = k.found && readgroups(r, version, model);
        if (!grouped)
            fail(k.found ? "zu_base_loadchunk() error: [GANI] damaged in [MDEL]!"
                         : "zu_base_loadchunk() error: [GANI] not found in [MDEL]!");
    }
    if (!grouped) {
        zu_filechunck_close(file);
        zu_base_deletemodel(base, index);
        return nullptr;
    }
    if (zu_filechunck_openread(file, limit, "FIEL", 0) >= 0) {
        zu_filechunck_close(file);
        zu_p32set(model->field, zu_field_loadchunck(file, limit, 0));
    }
    zu_filechunck_close(file);
    return model;
}

zu_tmodel *zu_model_load(zu_tbase *base, const char *path)
{
    if (base == nullptr || path == nullptr) return nullptr;
    return zu_file_loadwhole(
        path, [base](int file, int limit, int offset) { return zu_model_loadchunck(base, file, limit, offset); });
}

int zu_model_savechunck(zu_tmodel *model, int file)
{
    if (model == nullptr) return 0;
    zu_filechunck_openwrite(file, "MDEL");
    writeint(file, "VERS", zu_velkoran_getversion());
    zu_filechunck_openwrite(file, "NAME");
    zu_filechunck_writepackedstring(file, model->name);
    zu_filechunck_close(file);
    writeint(file, "FLAG", model->flags);
    writeint(file, "DYNL", model->dynamiclighttype);
    zu_filechunck_openwrite(file, "CYLD");
    zu_filechunck_writefloat32(file, model->colradius);
    zu_filechunck_writefloat32(file, model->colheight);
    zu_filechunck_writeint32(file, model->mass);
    zu_filechunck_close(file);
    zu_skin_savechunck(model->skin.get(), file);
    zu_filechunck_openwrite(file, "GANI");
    zu_filechunck_writeint32(file, model->nbgroupanim);
    for (int i = 0; i < model->nbgroupanim; i++) {
        const tgroupanim &g = model->groupanim[i];
        zu_filechunck_writepackedstring(file, g.name);
        zu_filechunck_writeint32(file, g.nbanim);
        for (int j = 0; j < g.nbanim; j++)
            zu_filechunck_writeint32(file, g.anim[j]);
    }
    zu_filechunck_close(file);
    zu_field_savechunck(model->field.get(), file);
    return zu_filechunck_close(file);
}

int zu_model_save(zu_tmodel *model, const char *path)
{
    if (model == nullptr || path == nullptr) return -1;
    int file = zu_file_safeopen(path);
    if (file < 0) return zu_winbox_savefailed("zu_model_save()", path);
    zu_model_savechunck(model, file);
    return zu_file_safeclose(file, 1) == 0 ? 0 : zu_winbox_savefailed("zu_model_save()", path);
}
