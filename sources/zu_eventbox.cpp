// Velkoran Zu event boxes: the record, its accessors and the EVTB chunk of
// single-box files.
#include "zu_eventbox.h"

#include "zu_crunch.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include <cmath>
#include <cstring>

namespace {

const int RED = 0x8000;

// Layouts by version: packed names after 6226, angles after 5713.
const int32_t PACKEDNAMES = 6226;
// Each limit is the last version with the older layout: 5713 is read without angles, 5714 with
// them. A chunk that has no VERS child counts as version 0 and takes both older layouts.
const int32_t ANGLES = 5713;

void red(const char *text) { zu_winbox_printcolorconsol(text, RED); }

// A child of the open EVTB chunk read whole (its claimed size held against
// the bytes the file really has), released on scope exit.
struct tchild {
    // Null with found set means the child exists but could not be read whole; null with found
    // clear means it is absent. The readers treat the first as damage and the second as a value
    // left alone.
    uint8_t *bytes = nullptr;
    int size = 0;
    bool found = false;
    int next = 0; // offset after it within the parent's data
    tchild(int file, int limit, int fileend, int parentdata, const char *tag)
    {
        // Every child is looked up from offset 0 of its parent, so one lookup does not depend on
        // where the previous child ended.
        int at = zu_filechunck_openread(file, limit, tag, 0);
        if (at < 0) return;
        found = true;
        int end = zu_filechunck_getcurrentend(file);
        next = end - parentdata;
        // The data start 8 bytes after the chunk's own position. A child at 100 that ends at 120
        // holds 12 bytes, enough for three values.
        size = end - (at + 8);
        // The claimed end is checked before anything is allocated, so a bad size cannot ask for a
        // huge block. An empty child still gets one byte, because a null pointer would make it
        // count as damaged.
        if (end <= fileend && size >= 0) {
            bytes = static_cast<uint8_t *>(zu_mem_alloc(size > 0 ? size : 1));
            zu_file_seek(file, at + 8, 0);
            if (size > 0 && zu_file_read(file, bytes, size) != size) {
                zu_mem_dealloc(bytes);
                bytes = nullptr;
            }
        }
        zu_filechunck_close(file);
    }
    // The destructor frees the buffer, so a copied object would free it a second time.
    tchild(const tchild &) = delete;
    tchild &operator=(const tchild &) = delete;
    ~tchild()
    {
        if (bytes != nullptr) zu_mem_dealloc(bytes);
    }
    // Present but cut short: its bytes are not all in the file, or fewer
    // than the values it must hold.
    bool damaged(int need) const { return found && (bytes == nullptr || size < need); }
    // The reader works on this object's buffer and must not be used after the tchild goes out of
    // scope.
    zu_tchunkreader reader() const { return zu_tchunkreader{bytes, size, 0, bytes != nullptr}; }
};

// A name: a packed string in newer files, a fixed 512-byte string before.
bool readname(int32_t version, const tchild &k, char *name)
{
    zu_tchunkreader r = k.reader();
    return version <= PACKEDNAMES ? r.fixedstring(name, ZU_STRSIZE) : r.packedstring(name);
}

// An absent child is not an error: the values keep what they held, which for a box is the zeros of
// its cleared record. Only a child that is present and too short or unreadable gives false.
bool readints(const tchild &k, int32_t *values, int n)
{
    // Three values need 12 bytes: a child of 8 fails, one of 16 passes and its last 4 bytes are
    // ignored.
    if (k.damaged(4 * n)) return false;
    zu_tchunkreader r = k.reader();
    if (k.found)
        for (int i = 0; i < n; i++)
            values[i] = r.int32();
    return true;
}

// Follows the same rule as readints: absent keeps the old values, damaged fails before any value
// is written.
bool readfloats(const tchild &k, float *values, int n)
{
    if (k.damaged(4 * n)) return false;
    zu_tchunkreader r = k.reader();
    if (k.found)
        for (int i = 0; i < n; i++)
            values[i] = r.real();
    return true;
}

// The children of an open EVTB chunk; false when one is damaged.
bool readbox(int file, int limit, int fileend, int parentdata, zu_teventbox *box)
{
    // The version has to be known first, since the form of the name and the search for ANGL both
    // depend on it.
    int32_t version = 0;
    {
        // Each child lives in its own block so that its buffer is freed before the next one is
        // read.
        tchild k(file, limit, fileend, parentdata, "VERS");
        if (!readints(k, &version, 1)) return false;
    }
    {
        tchild k(file, limit, fileend, parentdata, "NAME");
        // No byte count is asked for here because it depends on the layout; readname reports
        // whether the string could be read.
        if (k.found && (k.bytes == nullptr || !readname(version, k, box->name))) return false;
    }
    // The field is looked for after the last of the value children read.
    int after = 0;
    // Keeps the furthest end, not the latest one, so the order of the children in the file does
    // not matter: ends of 40 and then 28 leave 40.
    auto seen = [&after](const tchild &k) {
        if (k.found && k.next > after) after = k.next;
    };
    {
        tchild k(file, limit, fileend, parentdata, "FLAG");
        if (!readints(k, &box->flags, 1)) return false;
        seen(k);
    }
    {
        tchild k(file, limit, fileend, parentdata, "POS_");
        if (!readfloats(k, box->firstpos, 3)) return false;
        seen(k);
    }
    {
        tchild k(file, limit, fileend, parentdata, "TYPE");
        if (!readints(k, &box->type, 1)) return false;
        seen(k);
    }
    {
        tchild k(file, limit, fileend, parentdata, "CLID");
        if (!readints(k, &box->collisionid, 1)) return false;
        seen(k);
    }
    {
        tchild k(file, limit, fileend, parentdata, "SIZE");
        if (!readfloats(k, box->size, 3)) return false;
        seen(k);
    }
    {
        tchild k(file, limit, fileend, parentdata, "RADS");
        if (!readfloats(k, &box->radius, 1)) return false;
        seen(k);
    }
    // For older boxes the three angles stay at the zeros of the cleared record.
    if (version > ANGLES) {
        tchild k(file, limit, fileend, parentdata, "ANGL");
        if (!readints(k, box->ang, 3)) return false;
        seen(k);
    }
    // This is only a probe, closed again at once so that the field loader can open the chunk
    // itself. A box without a field is valid, and a field that fails to load leaves the box
    // without one and does not reject it.
    if (zu_filechunck_openread(file, limit, "FIEL", after) >= 0) {
        zu_filechunck_close(file);
        zu_tfield *field = zu_field_loadchunck(file, limit, after);
        if (field != nullptr) zu_p32set(box->field, field);
    }
    return true;
}

// Each output may be null and is then skipped. A null source writes zeros, which is how the
// getters answer for a null box.
void get3(const float *from, float *x, float *y, float *z)
{
    if (x != nullptr) *x = from == nullptr ? 0.0f : from[0];
    if (y != nullptr) *y = from == nullptr ? 0.0f : from[1];
    if (z != nullptr) *z = from == nullptr ? 0.0f : from[2];
}

void set3(float *to, float x, float y, float z)
{
    to[0] = x;
    to[1] = y;
    to[2] = z;
}

} // namespace

// Record -----------------------------------------------------------------------------------------

void *zu_eventbox_getparentclass(zu_teventbox *box) { return box == nullptr ? nullptr : zu_ptr(box->parentclass); }

// The callback is run by zu_eventbox_free, and only when both addresses are set. Setting a new
// owner does not call the callback of the previous one.
void zu_eventbox_setparentclass(zu_teventbox *box, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (box == nullptr) return;
    box->parentclass = zu_addr32(parentclass);
    box->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
}

zu_teventbox *zu_eventbox_new(void)
{
    // Clearing the record already makes the box a disabled trigger of type box at the origin, with
    // no angles, field or owner.
    auto *box = static_cast<zu_teventbox *>(zu_mem_clearalloc((int)sizeof(zu_teventbox)));
    zu_str_copy(box->name, "No_name");
    // Going through the setter also fills the radius: the square root of 30000, about 173.2.
    zu_eventbox_setsize(box, 100.0f, 100.0f, 100.0f);
    box->sector = -1;
    return box;
}

void zu_eventbox_free(zu_teventbox *box)
{
    if (box == nullptr) return;
    // The field goes first and the record last. The callback runs in between and is given the
    // owner, not the box.
    zu_field_free(box->field.get());
    box->field.address = 0;
    if (box->parentclass != 0 && box->deleteparentclass != 0)
        zu_ptr<void(void *)>(box->deleteparentclass)(zu_ptr<void>(box->parentclass));
    zu_mem_dealloc(box);
}

zu_teventbox *zu_eventbox_copy(zu_teventbox *box)
{
    if (box == nullptr) return nullptr;
    // The record is copied byte for byte, so the owner and field addresses must be cleared at
    // once. Left in place, both boxes would free the same field and release the same owner.
    auto *copy = static_cast<zu_teventbox *>(zu_mem_copyalloc(box, (int)sizeof(zu_teventbox)));
    copy->parentclass = 0;
    copy->deleteparentclass = 0;
    copy->field.address = 0;
    if (box->field) zu_p32set(copy->field, zu_field_copy(box->field.get()));
    return copy;
}

// File -------------------------------------------------------------------------------------------

zu_teventbox *zu_eventbox_load(const char *path)
{
    if (path == nullptr) return nullptr;
    return zu_file_loadwhole(path, zu_eventbox_loadchunck);
}

zu_teventbox *zu_eventbox_loadchunck(int file, int limit, int offset)
{
    int fileend = zu_file_getlength(file);
    // The number of chunks open on entry is remembered so that the loop below can return to it,
    // closing EVTB and whatever a failed read left open inside it.
    int depth = ptr_tfileglobal.nbfilechunck;
    int at = zu_filechunck_openread(file, limit, "EVTB", offset);
    if (at < 0) {
        red("zu_eventbox_loadchunck() error: [EVTB] not found!");
        return nullptr;
    }
    // The record is cleared and not made by zu_eventbox_new, so a child missing from the file
    // leaves zero or an empty name, not the defaults of a new box.
    auto *box = static_cast<zu_teventbox *>(zu_mem_clearalloc((int)sizeof(zu_teventbox)));
    box->sector = -1;
    bool ok = readbox(file, limit, fileend, at + 8, box);
    while (ptr_tfileglobal.nbfilechunck > depth)
        zu_filechunck_close(file);
    if (!ok) {
        red("zu_eventbox_loadchunck() error: [EVTB] damaged!");
        // A half-read box can be freed like any other, since its field is either null or fully
        // attached.
        zu_eventbox_free(box);
        return nullptr;
    }
    return box;
}

void zu_eventbox_save(zu_teventbox *box, const char *path)
{
    if (box == nullptr || path == nullptr) return;
    // Through the safe save: a failed write keeps the old file.
    int file = zu_file_safeopen(path);
    if (file < 0) {
        zu_winbox_savefailed("zu_eventbox_save()", path);
        return;
    }
    zu_eventbox_savechunck(box, file);
    // The result of the chunk writer is not looked at; a failed write is reported from what the
    // close returns.
    if (zu_file_safeclose(file, 1) != 0) zu_winbox_savefailed("zu_eventbox_save()", path);
}

int zu_eventbox_savechunck(zu_teventbox *box, int file)
{
    zu_filechunck_openwrite(file, "EVTB");
    if (box == nullptr) return zu_filechunck_close(file);
    // The layout written is always the newest, with a packed name and angles, so this version must
    // be above 6226 for readbox to read the chunk back correctly.
    int32_t version = zu_velkoran_getversion();
    zu_filechunck_writeints(file, "VERS", &version, 1);
    zu_filechunck_openwrite(file, "NAME");
    zu_filechunck_writepackedstring(file, box->name);
    zu_filechunck_close(file);
    zu_filechunck_writeints(file, "FLAG", &box->flags, 1);
    // The current position is not written: a box moved with zu_eventbox_setpos is saved where it
    // was placed.
    zu_filechunck_writefloats(file, "POS_", box->firstpos, 3);
    zu_filechunck_writeints(file, "TYPE", &box->type, 1);
    zu_filechunck_writeints(file, "CLID", &box->collisionid, 1);
    zu_filechunck_writefloats(file, "SIZE", box->size, 3);
    zu_filechunck_writefloats(file, "RADS", &box->radius, 1);
    zu_filechunck_writeints(file, "ANGL", box->ang, 3);
    // The field comes after the value children because readbox starts looking for it past the last
    // of them.
    zu_field_savechunck(box->field.get(), file);
    return zu_filechunck_close(file);
}

// Accessors --------------------------------------------------------------------------------------

char *zu_eventbox_getname(zu_teventbox *box) { return box == nullptr ? nullptr : box->name; }

void zu_eventbox_setname(zu_teventbox *box, const char *name)
{
    if (box == nullptr || name == nullptr) return;
    zu_str_copy(box->name, name);
}

zu_tfield *zu_eventbox_getfield(zu_teventbox *box) { return box == nullptr ? nullptr : box->field.get(); }

void zu_eventbox_setfield(zu_teventbox *box, zu_tfield *field)
{
    // Setting the field the box already holds must do nothing; otherwise it would be freed below
    // and then stored again.
    if (box == nullptr || field == box->field.get()) return;
    // The box owns its field: the one it held goes.
    zu_field_free(box->field.get());
    box->field.address = 0;
    if (field != nullptr) zu_p32set(box->field, field);
}

int zu_eventbox_getcurrentsector(zu_teventbox *box) { return box == nullptr ? -1 : box->sector; }

void zu_eventbox_enable(zu_teventbox *box)
{
    // Only the lowest bit changes, so flags of 6 become 7 and disabling brings back 6.
    if (box != nullptr) box->flags |= ZU_EVENTBOX_ENABLED;
}

void zu_eventbox_disable(zu_teventbox *box)
{
    if (box != nullptr) box->flags &= ~ZU_EVENTBOX_ENABLED;
}

int zu_eventbox_isenabled(zu_teventbox *box)
{
    return box != nullptr && (box->flags & ZU_EVENTBOX_ENABLED) != 0 ? 1 : 0;
}

void zu_eventbox_getfirstpos(zu_teventbox *box, float *x, float *y, float *z)
{
    get3(box == nullptr ? nullptr : box->firstpos, x, y, z);
}

void zu_eventbox_setfirstpos(zu_teventbox *box, float x, float y, float z)
{
    if (box == nullptr) return;
    set3(box->firstpos, x, y, z);
    set3(box->pos, x, y, z);
}

void zu_eventbox_getpos(zu_teventbox *box, float *x, float *y, float *z)
{
    get3(box == nullptr ? nullptr : box->pos, x, y, z);
}

void zu_eventbox_setpos(zu_teventbox *box, float x, float y, float z)
{
    if (box != nullptr) set3(box->pos, x, y, z);
}

int zu_eventbox_gettype(zu_teventbox *box) { return box == nullptr ? 0 : box->type; }

void zu_eventbox_settype(zu_teventbox *box, int type)
{
    if (box != nullptr) box->type = type;
}

float zu_eventbox_getradius(zu_teventbox *box) { return box == nullptr ? 0.0f : box->radius; }

void zu_eventbox_setradius(zu_teventbox *box, float radius)
{
    if (box == nullptr) return;
    // Written as a negated test so that NaN becomes 0 along with negative values.
    if (!(radius > 0.0f)) radius = 0.0f;
    box->radius = radius;
    // Three equal halves h have the length sqrt(3h²), so h is sqrt(r²/3). A radius of 30 gives
    // halves of about 17.32. The former proportions of the box are lost.
    float third = radius * radius / 3.0f;
    float half = third > 0.0f ? sqrtf(third) : 0.0f;
    set3(box->size, half, half, half);
}

void zu_eventbox_getsize(zu_teventbox *box, float *sx, float *sy, float *sz)
{
    get3(box == nullptr ? nullptr : box->size, sx, sy, sz);
}

void zu_eventbox_setsize(zu_teventbox *box, float sx, float sy, float sz)
{
    if (box == nullptr) return;
    // Negative and NaN sizes fail the comparison and become 0, which keeps the sum below from
    // being negative.
    set3(box->size, sx > 0.0f ? sx : 0.0f, sy > 0.0f ? sy : 0.0f, sz > 0.0f ? sz : 0.0f);
    float sum = box->size[0] * box->size[0] + box->size[1] * box->size[1] + box->size[2] * box->size[2];
    // Half sizes 3, 4 and 12 give a radius of 13. This happens whatever the type, so sizing a
    // sphere changes its radius too.
    box->radius = sum > 0.0f ? sqrtf(sum) : 0.0f;
}

void zu_eventbox_getang(zu_teventbox *box, int *ax, int *ay, int *az)
{
    if (ax != nullptr) *ax = box == nullptr ? 0 : box->ang[0];
    if (ay != nullptr) *ay = box == nullptr ? 0 : box->ang[1];
    if (az != nullptr) *az = box == nullptr ? 0 : box->ang[2];
}

void zu_eventbox_setang(zu_teventbox *box, int ax, int ay, int az)
{
    if (box == nullptr) return;
    box->ang[0] = ax;
    box->ang[1] = ay;
    box->ang[2] = az;
}

int zu_eventbox_getcollisionid(zu_teventbox *box) { return box == nullptr ? 0 : box->collisionid; }

// Zero makes the box a trigger. Any other id is compared bit by bit with the mask of the push
// tests: id 4 answers to mask 6 but not to mask 3.
void zu_eventbox_setcollisionid(zu_teventbox *box, int id)
{
    if (box != nullptr) box->collisionid = id;
}
