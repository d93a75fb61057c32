// Velkoran Zu level lights: the record, its flags and accessors, copy and
// merge, and the LIGH chunk of single-light files.
#include "zu_light.h"

#include "zu_crunch.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include <cstring>

namespace {

const int RED = 0x8000;

void red(const char *text) { zu_winbox_printcolorconsol(text, RED); }

// Changes the given bit and leaves the others, so clearing 0x8 in flags 0xA leaves 0x2. The flag
// setters below go through here, which is why they need no null test of their own.
void setflag(zu_tlight *light, int32_t bit, bool on)
{
    if (light == nullptr) return;
    if (on)
        light->flags |= bit;
    else
        light->flags &= ~bit;
}

// Gives exactly 1 or 0 rather than the masked value: flags 0xA tested with 0x8 gives 1, not 8. A
// null light reads as having no flag set.
int hasflag(const zu_tlight *light, int32_t bit) { return light != nullptr && (light->flags & bit) != 0 ? 1 : 0; }

using tchild = zu_tchunkchild;

// A name: a packed string after 6226, a fixed 512-byte string before.
bool readname(int version, const tchild &k, char *name)
{
    // The version alone decides, so 6226 still reads the fixed form and 6227 the packed one. A
    // light without a VERS child keeps version 0 and takes the fixed form.
    zu_tchunkreader r = k.reader();
    return version <= 6226 ? r.fixedstring(name, ZU_STRSIZE) : r.packedstring(name);
}

// The children of an open LIGH chunk; false when one is damaged.
bool readlight(int file, int limit, int fileend, zu_tlight *light)
{
    // VERS has to be read before NAME, because readname picks the string format from it. Each
    // child is looked up by its tag in a block of its own, and an absent one is no error: its
    // member keeps what zu_light_new gave it, which is zero.
    int32_t version = 0;
    {
        tchild k(file, limit, fileend, "VERS");
        if (k.damaged(4)) return false;
        if (k.found) version = k.reader().int32();
    }
    {
        tchild k(file, limit, fileend, "NAME");
        // A name has no single size to test against, so missing bytes or a failed string read
        // count as damage instead.
        if (k.found && (k.bytes == nullptr || !readname(version, k, light->name))) return false;
    }
    {
        tchild k(file, limit, fileend, "FLAG");
        if (k.damaged(4)) return false;
        if (k.found) light->flags = k.reader().int32();
    }
    {
        tchild k(file, limit, fileend, "POS_");
        // Three values of four bytes each make the 12. The reader advances with each call, so the
        // loop fills x, y and z in stored order.
        if (k.damaged(12)) return false;
        zu_tchunkreader r = k.reader();
        if (k.found)
            for (float &v : light->firstpos)
                v = r.real();
    }
    {
        tchild k(file, limit, fileend, "RADS");
        if (k.damaged(4)) return false;
        if (k.found) light->radius = k.reader().real();
    }
    {
        tchild k(file, limit, fileend, "COLO");
        if (k.damaged(12)) return false;
        zu_tchunkreader r = k.reader();
        if (k.found)
            for (int32_t &v : light->color)
                v = r.int32();
    }
    // This open only finds out whether a FIEL child exists; it is closed at once and
    // zu_field_loadchunck starts again from the same limit and offset. A field that fails to load
    // leaves the light without one but does not fail the light.
    if (zu_filechunck_openread(file, limit, "FIEL", 0) >= 0) {
        zu_filechunck_close(file);
        zu_tfield *field = zu_field_loadchunck(file, limit, 0);
        if (field != nullptr) zu_p32set(light->field, field);
    }
    return true;
}

} // namespace

// Life cycle -------------------------------------------------------------------------------

zu_tlight *zu_light_new(void) { return static_cast<zu_tlight *>(zu_mem_clearalloc((int)sizeof(zu_tlight))); }

void zu_light_free(zu_tlight *light)
{
    if (light == nullptr) return;
    zu_field_free(light->field.get());
    // Cleared before the release callback runs, so that a callback looking at the light finds no
    // field rather than a freed one. The record itself goes last, since the callback may still
    // need it.
    light->field.address = 0;
    zu_light_releaseparentclass(light);
    zu_mem_dealloc(light);
}

// Duplicates the record byte for byte, then replaces what two lights must not share. The script
// object stays with the original, as two owners would release it twice, and the field is copied
// because each light frees its own.
zu_tlight *zu_light_copy(zu_tlight *light)
{
    if (light == nullptr) return nullptr;
    auto *copy = static_cast<zu_tlight *>(zu_mem_copyalloc(light, (int)sizeof(zu_tlight)));
    copy->parentclass = 0;
    copy->deleteparentclass = 0;
    copy->field.address = 0;
    if (light->field) zu_p32set(copy->field, zu_field_copy(light->field.get()));
    return copy;
}

// Overwrites the destination with the source's values, name, flags and positions included, while
// it keeps its own script object. A source without a field leaves the destination without one.
// Merging a light into itself does nothing.
void zu_light_merge(zu_tlight *destination, zu_tlight *source)
{
    if (destination == nullptr || source == nullptr || destination == source) return;
    zu_taddr parentclass = destination->parentclass, deleteparentclass = destination->deleteparentclass;
    zu_tfield *old = destination->field.get();
    memcpy(destination, source, sizeof(zu_tlight));
    destination->parentclass = parentclass;
    destination->deleteparentclass = deleteparentclass;
    destination->field.address = 0;
    if (source->field) zu_p32set(destination->field, zu_field_copy(source->field.get()));
    // The old field is freed only after the source's has been copied, so the copy still works if
    // both lights held the same field.
    zu_field_free(old);
}

void *zu_light_getparentclass(zu_tlight *light) { return light == nullptr ? nullptr : zu_ptr(light->parentclass); }

// Replaces both words without calling the earlier callback; zu_light_releaseparentclass is what
// calls it.
void zu_light_setparentclass(zu_tlight *light, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (light == nullptr) return;
    light->parentclass = zu_addr32(parentclass);
    light->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
}

void zu_light_releaseparentclass(zu_tlight *light)
{
    if (light == nullptr) return;
    // Both words must be set for the call. An object stored without a callback is just forgotten,
    // and after the clearing below a second release does nothing.
    if (light->parentclass != 0 && light->deleteparentclass != 0)
        zu_ptr<void(void *)>(light->deleteparentclass)(zu_ptr<void>(light->parentclass));
    light->parentclass = 0;
    light->deleteparentclass = 0;
}

// File ----------------------------------------------------------------------------------------

void zu_light_save(zu_tlight *light, const char *path)
{
    // Tested before the file is opened, so a null light leaves an existing file untouched.
    if (light == nullptr || path == nullptr) return;
    // Through the safe save: a failed write keeps the old file.
    int file = zu_file_safeopen(path);
    if (file < 0) {
        zu_winbox_savefailed("zu_light_save()", path);
        return;
    }
    zu_light_savechunck(light, file);
    if (zu_file_safeclose(file, 1) != 0) zu_winbox_savefailed("zu_light_save()", path);
}

// Opened chunks nest, so each open here is paired with a close, and the last close ends LIGH
// itself. The script object, the run-time position and the sector are not stored.
void zu_light_savechunck(zu_tlight *light, int file)
{
    zu_filechunck_openwrite(file, "LIGH");
    if (light == nullptr) {
        zu_filechunck_close(file);
        return;
    }
    // Saving also changes the light: one moved by zu_light_setpos goes back to its placed
    // position.
    memcpy(light->pos, light->firstpos, sizeof(light->pos));
    int32_t version = zu_velkoran_getversion();
    zu_filechunck_writeints(file, "VERS", &version, 1);
    zu_filechunck_openwrite(file, "NAME");
    // The packed form matches what readname expects for versions above 6226, so the version
    // written and the name format have to change together.
    zu_filechunck_writepackedstring(file, light->name);
    zu_filechunck_close(file);
    zu_filechunck_writeints(file, "FLAG", &light->flags, 1);
    zu_filechunck_writefloats(file, "POS_", light->firstpos, 3);
    zu_filechunck_writefloats(file, "RADS", &light->radius, 1);
    zu_filechunck_writeints(file, "COLO", light->color, 3);
    zu_field_savechunck(light->field.get(), file);
    zu_filechunck_close(file);
}

// The chunk loader is handed over as the callback, so single-light files and embedded LIGH chunks
// are read by the same code. The caller owns the result.
zu_tlight *zu_light_load(const char *path)
{
    if (path == nullptr) return nullptr;
    return zu_file_loadwhole(path, zu_light_loadchunck);
}

zu_tlight *zu_light_loadchunck(int file, int limit, int offset)
{
    // Children are read whole, so their claimed sizes are held against the
    // bytes the file really has.
    int fileend = zu_file_getlength(file);
    // Taken before LIGH is opened, so the loop below closes LIGH as well as any child that an
    // early return left open. With 2 chunks open on entry, it closes until 2 remain, whether or
    // not the read succeeded.
    int depth = ptr_tfileglobal.nbfilechunck;
    if (zu_filechunck_openread(file, limit, "LIGH", offset) < 0) {
        red("zu_light_loadchunck() error: [LIGH] not found!");
        return nullptr;
    }
    zu_tlight *light = zu_light_new();
    bool ok = readlight(file, limit, fileend, light);
    while (ptr_tfileglobal.nbfilechunck > depth)
        zu_filechunck_close(file);
    if (!ok) {
        red("zu_light_loadchunck() error: [LIGH] damaged!");
        zu_light_free(light);
        return nullptr;
    }
    return light;
}

// Accessors -----------------------------------------------------------------------------------

char *zu_light_getname(zu_tlight *light) { return light == nullptr ? nullptr : light->name; }

void zu_light_setname(zu_tlight *light, const char *name)
{
    if (light == nullptr || name == nullptr) return;
    zu_str_copy(light->name, name);
}

zu_tfield *zu_light_getfield(zu_tlight *light) { return light == nullptr ? nullptr : light->field.get(); }

// Takes ownership of the field. Null is ignored, so this cannot be used to remove one, and passing
// the field already held must do nothing, or it would be freed and then stored again.
void zu_light_setfield(zu_tlight *light, zu_tfield *field)
{
    if (light == nullptr || field == nullptr || field == light->field.get()) return;
    // The light owns its field: the one it held goes.
    zu_field_free(light->field.get());
    zu_p32set(light->field, field);
}

// A null light gives -1 because 0 is a value a real light can hold, as a new one does.
int zu_light_getcurrentsector(zu_tlight *light) { return light == nullptr ? -1 : light->sector; }

void zu_light_disable(zu_tlight *light) { setflag(light, ZU_LIGHT_DISABLED, true); }
void zu_light_enable(zu_tlight *light) { setflag(light, ZU_LIGHT_DISABLED, false); }
// Tests for null itself, since hasflag gives 0 for a null light and the negation alone would call
// it enabled.
int zu_light_isenabled(zu_tlight *light) { return light != nullptr && !hasflag(light, ZU_LIGHT_DISABLED) ? 1 : 0; }
void zu_light_setworld(zu_tlight *light) { setflag(light, ZU_LIGHT_WORLD, true); }
void zu_light_unsetworld(zu_tlight *light) { setflag(light, ZU_LIGHT_WORLD, false); }
int zu_light_isworld(zu_tlight *light) { return hasflag(light, ZU_LIGHT_WORLD); }
void zu_light_setactor(zu_tlight *light) { setflag(light, ZU_LIGHT_ACTOR, true); }
void zu_light_unsetactor(zu_tlight *light) { setflag(light, ZU_LIGHT_ACTOR, false); }
int zu_light_isactor(zu_tlight *light) { return hasflag(light, ZU_LIGHT_ACTOR); }
void zu_light_setshadow(zu_tlight *light) { setflag(light, ZU_LIGHT_SHADOW, true); }
void zu_light_unsetshadow(zu_tlight *light) { setflag(light, ZU_LIGHT_SHADOW, false); }
int zu_light_isshadow(zu_tlight *light) { return hasflag(light, ZU_LIGHT_SHADOW); }
void zu_light_setambient(zu_tlight *light) { setflag(light, ZU_LIGHT_AMBIENT, true); }
void zu_light_unsetambient(zu_tlight *light) { setflag(light, ZU_LIGHT_AMBIENT, false); }
int zu_light_isambient(zu_tlight *light) { return hasflag(light, ZU_LIGHT_AMBIENT); }

namespace {

// Each output may be null and is then skipped. A null source writes zeros, so callers never read
// unset values for a null light.
void get3(const float *from, float *x, float *y, float *z)
{
    if (x != nullptr) *x = from == nullptr ? 0.0f : from[0];
    if (y != nullptr) *y = from == nullptr ? 0.0f : from[1];
    if (z != nullptr) *z = from == nullptr ? 0.0f : from[2];
}

} // namespace

void zu_light_getfirstpos(zu_tlight *light, float *x, float *y, float *z)
{
    get3(light == nullptr ? nullptr : light->firstpos, x, y, z);
}

// Placing a light sets both positions, while zu_light_setpos moves only the run-time one. After
// placing at 1, 2, 3 and moving to 4, 5, 6, zu_light_getfirstpos still gives 1, 2, 3.
void zu_light_setfirstpos(zu_tlight *light, float x, float y, float z)
{
    if (light == nullptr) return;
    light->firstpos[0] = light->pos[0] = x;
    light->firstpos[1] = light->pos[1] = y;
    light->firstpos[2] = light->pos[2] = z;
}

void zu_light_getpos(zu_tlight *light, float *x, float *y, float *z)
{
    get3(light == nullptr ? nullptr : light->pos, x, y, z);
}

void zu_light_setpos(zu_tlight *light, float x, float y, float z)
{
    if (light == nullptr) return;
    light->pos[0] = x;
    light->pos[1] = y;
    light->pos[2] = z;
}

float zu_light_getradius(zu_tlight *light) { return light == nullptr ? 0.0f : light->radius; }

void zu_light_setradius(zu_tlight *light, float radius)
{
    if (light != nullptr) light->radius = radius;
}

void zu_light_getcolor(zu_tlight *light, int *r, int *g, int *b)
{
    if (r != nullptr) *r = light == nullptr ? 0 : light->color[0];
    if (g != nullptr) *g = light == nullptr ? 0 : light->color[1];
    if (b != nullptr) *b = light == nullptr ? 0 : light->color[2];
}

// Components are stored as given, with no clamping: 300 reads back as 300.
void zu_light_setcolor(zu_tlight *light, int r, int g, int b)
{
    if (light == nullptr) return;
    light->color[0] = r;
    light->color[1] = g;
    light->color[2] = b;
}
