// Velkoran Zu particle emitters: the record and its defaults, the frame that
// decides when an emitter fires, the PEMI chunk of "ptc" files and the
// accessors.
#include "zu_particle.h"

#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

using temitter = zu_tparticleemitter;

// The EMIT body, field by field at its stored offsets. The visitor gets
// (offset, int32_t &), (offset, float &) or (offset, tstr) for the two
// fixed 512-byte names.
template <typename E, typename V> void emitfields(E &e, V &&v)
{
    // Every offset is part of the stored layout, so a field may be renamed or moved in the record
    // but not here. E is const when packing and plain when unpacking, so this one table serves
    // both directions.
    v(0, e.locktocamera);
    v(4, e.cameraheight);
    // decltype gives pointers to const or to plain int32_t to match E. The eleven words run from
    // offset 8 to 48, so lifecount, the last, sits at 8 + 4 * 10 = 48 and maxspeed follows at 52.
    decltype(&e.collision) flags[11] = {&e.collision,    &e.gravity,        &e.randomdirection, &e.randomang,
                          &e.randomscale,  &e.randomvector,   &e.randomrotation,  &e.lockang[0],
                          &e.lockang[1],   &e.lockang[2],     &e.lifecount};
    for (int i = 0; i < 11; i++)
        v(8 + 4 * i, *flags[i]);
    v(52, e.maxspeed);
    // Each name fills 512 bytes: 56 + 512 = 568 for the next name, and 568 + 512 = 1080 for
    // render.
    v(56, e.modelname);
    v(568, e.materialname);
    v(1080, e.render);
    v(1084, e.mapx);
    v(1088, e.mapy);
    v(1092, e.sizemap);
    v(1096, e.size);
    v(1100, e.period);
    for (int i = 0; i < 3; i++)
        v(1104 + 4 * i, e.boxsize[i]);
    v(1116, e.life);
    v(1120, e.pause);
    // Three separate triples filled side by side: vector takes 1124 to 1135, rotation 1136 to 1147
    // and globalcolor 1148 to 1159.
    for (int i = 0; i < 3; i++) {
        v(1124 + 4 * i, e.vector[i]);
        v(1136 + 4 * i, e.rotation[i]);
        v(1148 + 4 * i, e.globalcolor[i]);
    }
    v(1160, e.startcolortime);
    v(1164, e.startalphatime);
    for (int i = 0; i < 4; i++) {
        v(1168 + 4 * i, e.startcolor[i]);
        v(1184 + 4 * i, e.endcolor[i]);
    }
    v(1200, e.startscale);
    v(1204, e.endscale);
    v(1208, e.gravityspeed);
    v(1212, e.gravityfactor);
    v(1216, e.gravityground);
    v(1220, e.nbparticle);
    v(1224, e.distancemax);
    // pos ends at 1239 and ang starts at 1244; the gap of four bytes belongs to sector, visited
    // after the loop. The last field ends at byte 1256. The clocks and the model, material and
    // bitmap references are not visited, so they are not stored.
    for (int i = 0; i < 3; i++) {
        v(1228 + 4 * i, e.pos[i]);
        v(1244 + 4 * i, e.ang[i]);
    }
    v(1240, e.sector);
}

// Writes the low byte first whatever the byte order of the machine: 600 is 0x258 and becomes 58 02
// 00 00. get32 must stay its exact inverse.
void put32(uint8_t *at, uint32_t w)
{
    at[0] = (uint8_t)w;
    at[1] = (uint8_t)(w >> 8);
    at[2] = (uint8_t)(w >> 16);
    at[3] = (uint8_t)(w >> 24);
}

uint32_t get32(const uint8_t *at)
{
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

// Visitor that writes a record into out. The type of the field picks the overload, and out must
// have room for every offset emitfields names.
struct tpacker {
    uint8_t *out;
    void operator()(int at, const int32_t &v) const { put32(out + at, (uint32_t)v); }
    void operator()(int at, const float &v) const
    {
        uint32_t w;
        // The bits of the float are moved unchanged; a cast would convert the value instead, and
        // 0.1 would be stored as 0.
        memcpy(&w, &v, 4);
        put32(out + at, w);
    }
    void operator()(int at, const tstr &name) const
    {
        // Only the name and zeros: what lay in the buffer past it stays home.
        size_t n = strnlen(name, ZU_STRSIZE - 1);
        // n is at most ZU_STRSIZE - 1, so at least one zero always follows the name in the body.
        memset(out + at, 0, ZU_STRSIZE);
        memcpy(out + at, name, n);
    }
};

// Reads each field the body holds whole; a body cut short leaves the rest.
struct tunpacker {
    const uint8_t *body;
    int size;
    // A field counts only if its last byte is inside the body. With size 1100, the field at 1096
    // is read (1096 + 4 = 1100) and the one at 1100 is not.
    bool holds(int at, int n) const { return at + n <= size; }
    void operator()(int at, int32_t &v) const
    {
        if (holds(at, 4)) v = (int32_t)get32(body + at);
    }
    void operator()(int at, float &v) const
    {
        if (!holds(at, 4)) return;
        uint32_t w = get32(body + at);
        memcpy(&v, &w, 4);
    }
    void operator()(int at, tstr &name) const
    {
        // A name is taken whole or not at all: a body of 600 bytes fills modelname, which ends at
        // 568, and leaves materialname as it was.
        if (!holds(at, ZU_STRSIZE)) return;
        memcpy(name, body + at, ZU_STRSIZE - 1);
        // The last byte is forced to zero because the stored name may fill its whole field without
        // a terminator.
        name[ZU_STRSIZE - 1] = 0;
    }
};

// A divisor that a file, a zeroed record or a setter may have left below 1.
int32_t atleast1(int64_t v) { return v < 1 ? 1 : (v > INT32_MAX ? INT32_MAX : (int32_t)v); }

// A picture name must stay in the current folder: no folder part, no
// parent, no root, no drive.
bool safename(const char *name)
{
    // An empty name is refused first, which also guarantees that name[1] below is inside the
    // string.
    if (name[0] == 0) return false;
    // Two dots are refused wherever they stand, so a plain name such as a..b is turned away too.
    if (strchr(name, '/') != nullptr || strchr(name, '\\') != nullptr || strstr(name, "..") != nullptr) return false;
    return !(name[1] == ':');
}

zu_tbitmap *loadnamed(const char *name)
{
    // An empty name simply means no picture was named, so it gives null without a warning; a name
    // refused by safename is reported on the console.
    if (name[0] == 0) return nullptr;
    if (!safename(name)) {
        tstr line;
        snprintf(line, sizeof line, "Warning, file not found: %s", name);
        zu_winbox_printconsol(line);
        return nullptr;
    }
    return zu_bitmap_loadall(name);
}

} // namespace

// Record ---------------------------------------------------------------------------------

zu_tparticleemitter *zu_particle_emitternew(void)
{
    // Whatever is not set below stays zero. That matters for life, where zero means the emitter
    // never expires, for pause, for lockang[2] and for both clocks.
    auto *e = static_cast<temitter *>(zu_mem_clearalloc((int)sizeof(temitter)));
    e->gravity = 1;
    e->randomang = 1;
    e->randomscale = 1;
    e->randomrotation = 1;
    e->lockang[0] = 1;
    e->lockang[1] = 1;
    e->lifecount = 600;
    e->maxspeed = 10.0f;
    e->render = 25;
    e->sizemap = 255.0f;
    e->size = 50.0f;
    e->period = 100;
    for (float &v : e->boxsize)
        v = 10.0f;
    for (int32_t &v : e->globalcolor)
        v = 255;
    // All four channels start and end at 255, so by default the two colours are equal.
    for (int k = 0; k < 4; k++)
        e->startcolor[k] = e->endcolor[k] = 255;
    e->startscale = 1.0f;
    e->endscale = 1.0f;
    e->gravityspeed = 0.1f;
    e->gravityfactor = -0.0001f;
    e->nbparticle = 10;
    e->distancemax = 4096.0f;
    return e;
}

void zu_particle_emitterfree(zu_tparticleemitter *emitter)
{
    // Only the record is handed back. Nothing here releases the model, the material or the bitmap
    // it refers to.
    if (emitter != nullptr) zu_mem_dealloc(emitter);
}

zu_tparticleemitter *zu_particle_emittercopy(zu_tparticleemitter *emitter)
{
    if (emitter == nullptr) return nullptr;
    // The block is taken at the full size of the record, so clocks and references go with the
    // settings. Call zu_particle_emitterrestart on a copy that has to begin its life anew.
    return static_cast<temitter *>(zu_mem_copyalloc(emitter, (int)sizeof(temitter)));
}

int zu_particle_emitterrestart(zu_tparticleemitter *emitter)
{
    if (emitter == nullptr) return 0;
    // Clearing lifeclock is what revives an emitter that ran out with no pause. With periodclock
    // at zero a full period must pass again before the next launch.
    emitter->periodclock = 0;
    emitter->lifeclock = 0;
    return 0;
}

// The frame ------------------------------------------------------------------------------

int zu_particle_emittermanage(zu_tparticleemitter *emitter, zu_tbase *base)
{
    temitter *e = emitter;
    if (e == nullptr) return 0;
    // A life of zero skips the whole life and pause logic, and the emitter goes on firing for as
    // long as it is managed.
    if (e->life != 0) {
        // Each call adds the timer value, so the number of calls per frame changes how fast the
        // emitter ages. This runs before the distance test: an emitter too far away still grows
        // older.
        e->lifeclock += zu_sys_gettimer();
        if (e->pause == 0) {
            // Off for good until restarted; held at life so it never wraps.
            if (e->lifeclock >= e->life) {
                // With life 500, a clock going from 490 to 510 is set back to 500, and every later
                // call ends here again.
                if (e->life > 0) e->lifeclock = e->life;
                return 0;
            }
        } else if (e->lifeclock >= e->life) {
            // The sum is made in 64 bits since life and pause together can pass the int32_t range,
            // and atleast1 keeps the divisor usable when pause is negative.
            const int32_t cycle = atleast1((int64_t)e->life + e->pause);
            // With life 500 and pause 200 the cycle is 700. A clock from 500 to 699 is silent; 710
            // wraps to 10, keeping the overrun, and firing may resume on the next call.
            if (e->lifeclock >= cycle) e->lifeclock %= cycle;
            return 0;
        }
    }
    // Without a base there is no camera and no world, so the camera lock, the distance test and
    // the sector test are all skipped and only the clocks decide.
    if (base != nullptr) {
        // The camera position overwrites pos on every call that gets here, so a position set by
        // hand does not last while the lock is on. It has to come before the distance test, which
        // must see the new position.
        if (e->locktocamera != 0) {
            e->pos[0] = base->camerapos[0];
            e->pos[1] = base->camerapos[1] + e->cameraheight;
            e->pos[2] = base->camerapos[2];
        }
        float d = zu_eng3d_getdistpoint(base->camerapos[0], base->camerapos[1], base->camerapos[2], e->pos[0],
                                        e->pos[1], e->pos[2]);
        // Written as a negation so that a distance that is not a number also stops the emitter. A
        // distance equal to distancemax is already too far. Leaving here keeps periodclock still,
        // so time spent out of range does not count towards the next launch.
        if (!(d < e->distancemax)) return 0;
    }
    e->periodclock += zu_sys_gettimer();
    // The stored period is left alone and only the divisor is raised, because a body read from a
    // file can carry zero or less.
    const int32_t period = atleast1(e->period);
    if (e->periodclock < period) return 0;
    // A long frame gives one launch, not several: with period 100, a clock of 340 launches once
    // and keeps 40 towards the next.
    e->periodclock %= period;
    if (base != nullptr) {
        zu_tworld3d *world = base->world.get();
        // The last known sector goes in with the position and the answer replaces it, so sector is
        // brought up to date only when an emitter with a base is due to fire.
        e->sector = zu_world3d_testsector(world, e->sector, e->pos[0], e->pos[1], e->pos[2]);
        // The period has been spent by now, so a launch in a sector that is not rendered is
        // dropped rather than put off.
        if (zu_world3d_issectorrendered(world, e->sector) == 0) return 0;
    }
    // Entry i of words becomes bit i, and any nonzero value counts as set. The defaults give 2 + 8
    // + 16 + 64 + 128 + 256 = 474. The list is not the one in emitfields: locktocamera is last
    // here, and lifecount goes as its own argument.
    int flags = 0;
    const int32_t words[11] = {e->collision,    e->gravity,      e->randomdirection, e->randomang,
                               e->randomscale,  e->randomvector, e->randomrotation,  e->lockang[0],
                               e->lockang[1],   e->lockang[2],   e->locktocamera};
    for (int i = 0; i < 11; i++)
        if (words[i] != 0) flags |= 1 << i;
    // zu_particle_launch receives only the base and a count, so everything else about the emitter
    // has to be handed over by these setters before it is called.
    zu_particle_setflag(flags, e->lifecount, e->maxspeed);
    zu_particle_setinstance(e->model.get(), e->material.get(), e->bitmap.get(), e->render, e->mapx, e->mapy,
                            e->sizemap, e->size);
    zu_particle_setpos(e->pos[0], e->pos[1], e->pos[2], e->sector);
    zu_particle_setang(e->ang[0], e->ang[1], e->ang[2]);
    zu_particle_setemitersize(e->boxsize[0], e->boxsize[1], e->boxsize[2]);
    zu_particle_setvector(e->vector[0], e->vector[1], e->vector[2]);
    zu_particle_setrotation(e->rotation[0], e->rotation[1], e->rotation[2]);
    zu_particle_setglobalcolor(e->globalcolor[0], e->globalcolor[1], e->globalcolor[2]);
    // The alpha time goes first here, while the stored body has the colour time first.
    zu_particle_setstartcolor(e->startalphatime, e->startcolortime);
    const int32_t *s = e->startcolor, *n = e->endcolor;
    zu_particle_setcolor((float)s[0], (float)s[1], (float)s[2], (float)s[3], (float)n[0], (float)n[1], (float)n[2],
                         (float)n[3]);
    zu_particle_setscale(e->startscale, e->endscale);
    zu_particle_setgravity(e->gravityspeed, e->gravityfactor, e->gravityground);
    zu_particle_launch(base, e->nbparticle);
    return 0;
}

// File -----------------------------------------------------------------------------------

void zu_particle_emitterpack(const zu_tparticleemitter *emitter, uint8_t out[ZU_PARTICLE_EMITSIZE])
{
    // Clearing first makes the body of a null emitter all zeros and gives a fixed value to any
    // byte no field covers.
    memset(out, 0, ZU_PARTICLE_EMITSIZE);
    if (emitter != nullptr) emitfields(*emitter, tpacker{out});
}

void zu_particle_emitterunpack(zu_tparticleemitter *emitter, const uint8_t *body, int size)
{
    if (emitter == nullptr || body == nullptr) return;
    // Bytes past the known layout are ignored. A negative size passes no test in holds, so the
    // record is left untouched.
    emitfields(*emitter, tunpacker{body, size < ZU_PARTICLE_EMITSIZE ? size : ZU_PARTICLE_EMITSIZE});
}

int zu_particle_emittersavechunck(zu_tparticleemitter *emitter, int file)
{
    // PEMI is opened and closed even for a null emitter, which leaves an empty chunk. EMIT lies
    // inside it and must be closed first.
    zu_filechunck_openwrite(file, "PEMI");
    if (emitter != nullptr) {
        int32_t version = zu_velkoran_getversion();
        zu_filechunck_writeints(file, "VERS", &version, 1);
        uint8_t body[ZU_PARTICLE_EMITSIZE];
        // The record goes through a packed body rather than being written from memory, so the file
        // does not depend on its padding or on its references.
        zu_particle_emitterpack(emitter, body);
        zu_filechunck_openwrite(file, "EMIT");
        zu_filechunck_write(file, body, ZU_PARTICLE_EMITSIZE);
        zu_filechunck_close(file);
    }
    zu_filechunck_close(file);
    return 0;
}

int zu_particle_emittersave(zu_tparticleemitter *emitter, const char *name)
{
    if (name == nullptr) return -1;
    // Through the safe save: a failed write keeps the old file.
    int file = zu_file_safeopen(name);
    if (file < 0) return zu_winbox_savefailed("zu_particle_emittersave()", name);
    zu_particle_emittersavechunck(emitter, file);
    // The result of the chunk writer is always 0 and tells nothing; success is decided by the
    // closing of the safe file.
    return zu_file_safeclose(file, 1) == 0 ? 0 : zu_winbox_savefailed("zu_particle_emittersave()", name);
}

zu_tparticleemitter *zu_particle_emitterload(const char *name)
{
    if (name == nullptr) return nullptr;
    // The loader below is passed as a callback and does the parsing.
    return zu_file_loadwhole(name, zu_particle_emitterloadchunck);
}

zu_tparticleemitter *zu_particle_emitterloadchunck(int file, int limit, int offset)
{
    // Children are read whole, their claimed sizes held against the bytes
    // the file really has.
    const int fileend = zu_file_getlength(file);
    // The number of open chunks is noted before anything is opened, so the loop at the end can
    // return to exactly this level whatever was left open.
    const int depth = ptr_tfileglobal.nbfilechunck;
    // Either chunk name is accepted and the contents are then read the same way. If neither opens,
    // nothing has been allocated yet and there is nothing to undo.
    if (zu_filechunck_openread(file, limit, "PEMI", offset) < 0 &&
        zu_filechunck_openread(file, limit, "PTCL", offset) < 0)
        return nullptr;
    // This starts from zeros, not from the defaults of zu_particle_emitternew. A short body
    // therefore leaves zeros in the fields it does not reach, such as a period of 0, which the
    // frame treats as 1.
    auto *e = static_cast<temitter *>(zu_mem_clearalloc((int)sizeof(temitter)));
    bool ok = true;
    {
        // Read, and not used: the body has had one layout.
        zu_tchunkchild k(file, limit, fileend, "VERS");
        // The version number plays no part in the decoding, yet a damaged VERS chunk still fails
        // the whole load.
        if (k.damaged(4)) ok = false;
    }
    if (ok) {
        zu_tchunkchild emit(file, limit, fileend, "EMIT");
        if (emit.found) {
            // Found without bytes means the chunk could not be read. The unpack below does nothing
            // on null, so the record stays clear until it is freed.
            if (emit.bytes == nullptr) ok = false;
            zu_particle_emitterunpack(e, emit.bytes, emit.size);
        } else {
            // TRAN is looked for only when there is no EMIT, and its body is decoded with the same
            // offsets.
            zu_tchunkchild tran(file, limit, fileend, "TRAN");
            if (tran.found && tran.bytes == nullptr) ok = false;
            zu_particle_emitterunpack(e, tran.bytes, tran.size);
        }
    }
    // Runs on failure as well as on success, so the caller gets the file back with the chunk depth
    // it had.
    while (ptr_tfileglobal.nbfilechunck > depth)
        zu_filechunck_close(file);
    if (!ok) {
        zu_particle_emitterfree(e);
        return nullptr;
    }
    return e;
}

zu_tbitmap *zu_particle_emitterloadbitmap(zu_tparticleemitter *emitter, const char *filename)
{
    if (emitter != nullptr) {
        // The picture named in the record wins; the name of the emitter file is tried only if that
        // gives nothing. The bitmap is returned and not stored, so the caller still has to pass it
        // to zu_particle_emittersetbitmap.
        zu_tbitmap *b = loadnamed(emitter->materialname);
        if (b != nullptr) return b;
    }
    if (filename == nullptr) return nullptr;
    // The file's own name without folder and extension.
    const char *start = filename;
    // Both kinds of slash count, and start ends up just after the last one. A path ending in a
    // slash leaves an empty name, for which loadnamed returns null.
    for (const char *c = filename; *c != 0; c++)
        if (*c == '/' || *c == '\\') start = c + 1;
    tstr name;
    zu_str_copy(name, start);
    char *dot = strrchr(name, '.');
    // Only the last extension goes: data/smoke.v2.ptc gives smoke.v2. A dot in first place is
    // kept, as cutting there would leave nothing.
    if (dot != nullptr && dot != name) *dot = 0;
    return loadnamed(name);
}

// Accessors ------------------------------------------------------------------------------

namespace {

// Lets callers of the getters pass null for any component they do not want.
template <typename T> void out(T *to, T value)
{
    if (to != nullptr) *to = value;
}

// For a null emitter v is null too and is not read; the outputs are still written, as zeros, so
// callers never keep stale values.
template <typename T> void get3(const temitter *e, const T *v, T *x, T *y, T *z)
{
    out(x, e != nullptr ? v[0] : T{});
    out(y, e != nullptr ? v[1] : T{});
    out(z, e != nullptr ? v[2] : T{});
}

template <typename T> void set3(temitter *e, T *v, T x, T y, T z)
{
    if (e == nullptr) return;
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

} // namespace

// Makes a getter that gives zero for a null emitter and a setter that ignores one. The setter
// stores the value as it comes, without a range check, so the frame code has to cope with odd
// values itself.
#define ZU_EMITTER_FIELD(type, name, field)                                                                            \
    type zu_particle_emitterget##name(zu_tparticleemitter *emitter)                                                    \
    {                                                                                                                  \
        return emitter == nullptr ? type{} : emitter->field;                                                           \
    }                                                                                                                  \
    void zu_particle_emitterset##name(zu_tparticleemitter *emitter, type value)                                        \
    {                                                                                                                  \
        if (emitter != nullptr) emitter->field = value;                                                                \
    }

// The third argument may be any member expression, which is how the elements of lockang get
// accessors of their own.
ZU_EMITTER_FIELD(int, locktocamera, locktocamera)
ZU_EMITTER_FIELD(float, cameraheight, cameraheight)
ZU_EMITTER_FIELD(int, collision, collision)
ZU_EMITTER_FIELD(int, gravity, gravity)
ZU_EMITTER_FIELD(int, randomdirection, randomdirection)
ZU_EMITTER_FIELD(int, randomang, randomang)
ZU_EMITTER_FIELD(int, randomscale, randomscale)
ZU_EMITTER_FIELD(int, randomvector, randomvector)
ZU_EMITTER_FIELD(int, randomrotation, randomrotation)
ZU_EMITTER_FIELD(int, lockangx, lockang[0])
ZU_EMITTER_FIELD(int, lockangy, lockang[1])
ZU_EMITTER_FIELD(int, lockangz, lockang[2])
ZU_EMITTER_FIELD(int, lifecount, lifecount)
ZU_EMITTER_FIELD(float, maxspeed, maxspeed)
ZU_EMITTER_FIELD(int, render, render)
ZU_EMITTER_FIELD(float, sizemap, sizemap)
ZU_EMITTER_FIELD(float, size, size)
ZU_EMITTER_FIELD(int, life, life)
ZU_EMITTER_FIELD(int, pause, pause)
ZU_EMITTER_FIELD(float, startscale, startscale)
ZU_EMITTER_FIELD(float, endscale, endscale)
ZU_EMITTER_FIELD(float, gravityspeed, gravityspeed)
ZU_EMITTER_FIELD(float, gravityfactor, gravityfactor)
ZU_EMITTER_FIELD(float, gravityground, gravityground)
ZU_EMITTER_FIELD(int, nbparticle, nbparticle)
ZU_EMITTER_FIELD(float, distancemax, distancemax)

#undef ZU_EMITTER_FIELD

void zu_particle_emittergetpos(zu_tparticleemitter *emitter, float *x, float *y, float *z)
{
    // The array is named only when the emitter exists; get3 then handles the null case by the
    // emitter pointer.
    get3(emitter, emitter != nullptr ? emitter->pos : nullptr, x, y, z);
}

void zu_particle_emittersetpos(zu_tparticleemitter *emitter, float x, float y, float z)
{
    // sector is not touched here. The next due launch with a base looks it up again from the new
    // position.
    set3(emitter, emitter != nullptr ? emitter->pos : nullptr, x, y, z);
}

void zu_particle_emittergetang(zu_tparticleemitter *emitter, float *x, float *y, float *z)
{
    get3(emitter, emitter != nullptr ? emitter->ang : nullptr, x, y, z);
}

void zu_particle_emittersetang(zu_tparticleemitter *emitter, float x, float y, float z)
{
    set3(emitter, emitter != nullptr ? emitter->ang : nullptr, x, y, z);
}

char *zu_particle_emittergetmodelname(zu_tparticleemitter *emitter)
{
    // This points into the record itself, so it is valid only as long as the emitter is, and
    // writing through it changes the name that will be saved.
    return emitter == nullptr ? nullptr : emitter->modelname;
}

void zu_particle_emittersetmodelname(zu_tparticleemitter *emitter, const char *name)
{
    // A null name keeps the old one. Setting a name loads nothing; the model reference is set
    // separately.
    if (emitter != nullptr && name != nullptr) zu_str_copy(emitter->modelname, name);
}

zu_tmodel *zu_particle_emittergetmodel(zu_tparticleemitter *emitter)
{
    return emitter == nullptr ? nullptr : emitter->model.get();
}

void zu_particle_emittersetmodel(zu_tparticleemitter *emitter, zu_tmodel *model)
{
    // The reference is not part of the stored body, so after a load it has to be set again before
    // the emitter can launch with a model.
    if (emitter != nullptr) zu_p32set(emitter->model, model);
}

char *zu_particle_emittergetmaterialname(zu_tparticleemitter *emitter)
{
    return emitter == nullptr ? nullptr : emitter->materialname;
}

void zu_particle_emittersetmaterialname(zu_tparticleemitter *emitter, const char *name)
{
    if (emitter != nullptr && name != nullptr) zu_str_copy(emitter->materialname, name);
}

zu_tmaterial3d *zu_particle_emittergetmaterial(zu_tparticleemitter *emitter)
{
    return emitter == nullptr ? nullptr : emitter->material.get();
}

void zu_particle_emittersetmaterial(zu_tparticleemitter *emitter, zu_tmaterial3d *material)
{
    if (emitter != nullptr) zu_p32set(emitter->material, material);
}

zu_tbitmap *zu_particle_emittergetbitmap(zu_tparticleemitter *emitter)
{
    return emitter == nullptr ? nullptr : emitter->bitmap.get();
}

void zu_particle_emittersetbitmap(zu_tparticleemitter *emitter, zu_tbitmap *bitmap)
{
    if (emitter != nullptr) zu_p32set(emitter->bitmap, bitmap);
}

void zu_particle_emittergetcoordmap(zu_tparticleemitter *emitter, float *x, float *y)
{
    out(x, emitter != nullptr ? emitter->mapx : 0.0f);
    out(y, emitter != nullptr ? emitter->mapy : 0.0f);
}

void zu_particle_emittersetcoordmap(zu_tparticleemitter *emitter, float x, float y)
{
    if (emitter == nullptr) return;
    emitter->mapx = x;
    emitter->mapy = y;
}

int zu_particle_emittergetperiod(zu_tparticleemitter *emitter) { return emitter == nullptr ? 0 : emitter->period; }

void zu_particle_emittersetperiod(zu_tparticleemitter *emitter, int value)
{
    // Only this setter raises the value to 1; unpacking a file writes the field directly, which is
    // why the frame guards its divisor again.
    if (emitter != nullptr) emitter->period = value < 1 ? 1 : value;
}

void zu_particle_emittergetboxsize(zu_tparticleemitter *emitter, float *x, float *y, float *z)
{
    get3(emitter, emitter != nullptr ? emitter->boxsize : nullptr, x, y, z);
}

void zu_particle_emittersetboxsize(zu_tparticleemitter *emitter, float x, float y, float z)
{
    set3(emitter, emitter != nullptr ? emitter->boxsize : nullptr, x, y, z);
}

void zu_particle_emittergetvector(zu_tparticleemitter *emitter, float *x, float *y, float *z)
{
    get3(emitter, emitter != nullptr ? emitter->vector : nullptr, x, y, z);
}

void zu_particle_emittersetvector(zu_tparticleemitter *emitter, float x, float y, float z)
{
    set3(emitter, emitter != nullptr ? emitter->vector : nullptr, x, y, z);
}

void zu_particle_emittergetrotation(zu_tparticleemitter *emitter, float *x, float *y, float *z)
{
    get3(emitter, emitter != nullptr ? emitter->rotation : nullptr, x, y, z);
}

void zu_particle_emittersetrotation(zu_tparticleemitter *emitter, float x, float y, float z)
{
    set3(emitter, emitter != nullptr ? emitter->rotation : nullptr, x, y, z);
}

void zu_particle_emittergetglobalcolor(zu_tparticleemitter *emitter, int *r, int *g, int *b)
{
    get3<int32_t>(emitter, emitter != nullptr ? emitter->globalcolor : nullptr, r, g, b);
}

void zu_particle_emittersetglobalcolor(zu_tparticleemitter *emitter, int r, int g, int b)
{
    set3<int32_t>(emitter, emitter != nullptr ? emitter->globalcolor : nullptr, r, g, b);
}

void zu_particle_emittergetstartcolortime(zu_tparticleemitter *emitter, int *alphatime, int *colortime)
{
    out(alphatime, emitter != nullptr ? (int)emitter->startalphatime : 0);
    // Both accessors take alpha before colour, the same order as zu_particle_setstartcolor.
    out(colortime, emitter != nullptr ? (int)emitter->startcolortime : 0);
}

void zu_particle_emittersetstartcolortime(zu_tparticleemitter *emitter, int alphatime, int colortime)
{
    if (emitter == nullptr) return;
    emitter->startalphatime = alphatime;
    emitter->startcolortime = colortime;
}

namespace {

// Element 0 is alpha, followed by red, green and blue. set4 and the call to zu_particle_setcolor
// rely on the same order.
void get4(const temitter *e, const int32_t *v, int *a, int *r, int *g, int *b)
{
    out(a, e != nullptr ? (int)v[0] : 0);
    out(r, e != nullptr ? (int)v[1] : 0);
    out(g, e != nullptr ? (int)v[2] : 0);
    out(b, e != nullptr ? (int)v[3] : 0);
}

void set4(temitter *e, int32_t *v, int a, int r, int g, int b)
{
    if (e == nullptr) return;
    v[0] = a;
    v[1] = r;
    v[2] = g;
    v[3] = b;
}

} // namespace

void zu_particle_emittergetstartcolor(zu_tparticleemitter *emitter, int *a, int *r, int *g, int *b)
{
    get4(emitter, emitter != nullptr ? emitter->startcolor : nullptr, a, r, g, b);
}

void zu_particle_emittersetstartcolor(zu_tparticleemitter *emitter, int a, int r, int g, int b)
{
    set4(emitter, emitter != nullptr ? emitter->startcolor : nullptr, a, r, g, b);
}

void zu_particle_emittergetendcolor(zu_tparticleemitter *emitter, int *a, int *r, int *g, int *b)
{
    get4(emitter, emitter != nullptr ? emitter->endcolor : nullptr, a, r, g, b);
}

void zu_particle_emittersetendcolor(zu_tparticleemitter *emitter, int a, int r, int g, int b)
{
    // The channels are stored without clamping, and the frame turns them into floats when it hands
    // them over.
    set4(emitter, emitter != nullptr ? emitter->endcolor : nullptr, a, r, g, b);
}
