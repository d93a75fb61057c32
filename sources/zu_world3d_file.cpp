// Velkoran Zu worlds: the WRLD chunk and ".wld" files. The writer lays
// down the current layout; the reader takes the older ones back (octrees
// from 5968, packed names from 6227, typed occluders from 6228). Files are
// hostile: every count is held against the bytes that carry it, and
// portals that name no sector or no object are dropped after the load.
#include "zu_world3d.h"

#include "zu_array.h"
#include "zu_crunch.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"
#include "zu_xarray.h"

#include <cstdio>
#include <cstring>

namespace {

const int RED = 0x8000;
// The least a stored sector takes: an empty SCEN chunk.
const int SECTORBYTES = 8;

void red(const char *text) { zu_winbox_printcolorconsol(text, RED); }

int32_t get32(const uint8_t *p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

void closeto(int file, int depth)
{
    while (ptr_tfileglobal.nbfilechunck > depth)
        zu_filechunck_close(file);
}

// The children of the open chunk from offset on, held against it: true
// when every size fits; else the line names the first child whose size
// runs past its parent (or the file), which would hide all after it.
bool childrenfit(int file, int limit, int fileend, int offset, const char *parent)
{
    // The reading goes on from where it stood.
    struct tkeep {
        int file, at;
        ~tkeep() { zu_file_seek(file, at, 0); }
    } keep{file, zu_file_getpos(file)};
    int64_t data = (int64_t)zu_filechunck_getcurrentstart(file) + 8;
    int64_t to = zu_filechunck_getcurrentend(file);
    if (to > limit) to = limit;
    if (to > fileend) to = fileend;
    for (int64_t at = data + offset; at + 8 <= to;) {
        char tag[5] = {0, 0, 0, 0, 0};
        int32_t size = 0;
        zu_file_seek(file, (int)at, 0);
        if (zu_file_read(file, tag, 4) != 4) return true;
        zu_file_readint(file, &size);
        if (size >= 8 && at + size <= to) {
            at += size;
            continue;
        }
        for (int i = 0; i < 4; i++)
            if (tag[i] < 32 || tag[i] > 126) tag[i] = '?';
        tstr line;
        snprintf(line, sizeof line, "zu_world3d_loadchunck() error: [%s] size does not fit in [%s]!", tag, parent);
        zu_winbox_printerror(line, RED);
        return false;
    }
    return true;
}

// One child of the open chunk from offset on, read whole; offset moves
// past it. Null when it is missing or its bytes are not all in the file.
uint8_t *readafter(int file, int limit, int fileend, const char *tag, int &offset, int *size, bool *found)
{
    *found = false;
    *size = 0;
    int parent = zu_filechunck_getcurrentstart(file) + 8;
    int at = zu_filechunck_openread(file, limit, tag, offset);
    if (at < 0) return nullptr;
    *found = true;
    int end = zu_filechunck_getcurrentend(file);
    int n = end - (at + 8);
    uint8_t *bytes = nullptr;
    if (end <= fileend && n >= 0) {
        bytes = static_cast<uint8_t *>(zu_mem_alloc(n > 0 ? n : 1));
        zu_file_seek(file, at + 8, 0);
        if (n > 0 && zu_file_read(file, bytes, n) != n) {
            zu_mem_dealloc(bytes);
            bytes = nullptr;
        }
    }
    zu_filechunck_close(file);
    offset = end - parent;
    *size = n;
    return bytes;
}

// A name stored as a packed string, or as 512 bytes before 6227.
void readname(const uint8_t *bytes, int size, int version, char *name)
{
    memset(name, 0, ZU_STRSIZE);
    if (bytes == nullptr) return;
    if (version <= 6226) {
        memcpy(name, bytes, (size_t)(size < ZU_STRSIZE ? size : ZU_STRSIZE));
    } else if (size >= 4) {
        int l = (int)((uint32_t)bytes[0] | (uint32_t)bytes[1] << 8);
        int p = (int)((uint32_t)bytes[2] | (uint32_t)bytes[3] << 8);
        if (p <= size - 4) {
            auto *whole = static_cast<uint8_t *>(zu_mem_clearalloc(l > 0 ? l : 1));
            uint8_t *source = const_cast<uint8_t *>(bytes) + 4, *to = whole;
            if (zu_crunch_unpack(&source, &to, l, zu_crunch_typelzss, p) == 0)
                memcpy(name, whole, (size_t)(l < ZU_STRSIZE ? l : ZU_STRSIZE));
            zu_mem_dealloc(whole);
        }
    }
    name[ZU_STRSIZE - 1] = 0;
}

void readportals(zu_tworld3dsector &s, const uint8_t *bytes, int size)
{
    zu_tchunkreader r{bytes, size, 0, bytes != nullptr};
    int32_t n = r.int32();
    if (!r.ok || !r.count(n, 8) || n == 0) return;
    zu_array_insertp32(s.nbportal, s.portal, 0, n);
    for (int i = 0; i < n; i++) {
        s.portal[i].flags = 0;
        s.portal[i].link = r.int32();
        s.portal[i].object = r.int32();
    }
}

void readoccluders(zu_tworld3d *world, int sector, const uint8_t *bytes, int size, int version)
{
    zu_tchunkreader r{bytes, size, 0, bytes != nullptr};
    int32_t n = r.int32();
    bool typed = version > 6227;
    if (!r.ok || !r.count(n, typed ? 32 : 16)) return;
    for (int i = 0; i < n; i++) {
        int type = typed ? r.int32() : ZU_WORLD3D_OCCLUDERSPHERE;
        float v[7];
        for (int k = 0; k < (typed ? 7 : 4); k++)
            v[k] = r.real();
        if (!typed) v[4] = v[5] = v[6] = v[3];
        zu_world3d_insertoccluder(world, sector, type, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    }
}

// Portals that name no sector or no object of their scene go, as the
// check would remove them, before anything walks them.
void dropbadportals(zu_tworld3d *world)
{
    for (int i = 0; i < world->nbsector; i++) {
        zu_tworld3dsector &s = world->sector[i];
        int objects = zu_scn3d_getnbobj3d(s.scene.get());
        for (int p = s.nbportal - 1; p >= 0; p--) {
            const tworld3dportal &q = s.portal[p];
            if (q.link < 0 || q.link >= world->nbsector || q.object < 0 || q.object >= objects)
                zu_array_deletep32(s.nbportal, s.portal, p);
        }
    }
}

// Files up to 5967 name portal objects by index before the objects were
// sorted: after sorting, each portal follows its object's name.
void resolveportalnames(zu_tworld3d *world)
{
    for (int i = 0; i < world->nbsector; i++) {
        zu_tworld3dsector &s = world->sector[i];
        zu_tscn3d *scene = s.scene.get();
        if (scene == nullptr) continue;
        int n = s.nbportal;
        auto *names = static_cast<char(*)[ZU_OBJ3D_NAMESIZE]>(zu_mem_clearalloc(n > 0 ? n * ZU_OBJ3D_NAMESIZE : 1));
        for (int p = 0; p < n; p++)
            zu_str_copy(names[p], zu_scn3d_getindexedobj3d(scene, s.portal[p].object)->name);
        zu_scn3d_sortobj3d(scene);
        for (int p = 0; p < n; p++) {
            zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, s.portal[p].object);
            if (o != nullptr && zu_str_cmpcase(o->name, names[p]) == 0) continue;
            zu_tobj3d *named = zu_scn3d_getnamedobj3d(scene, names[p]);
            s.portal[p].object = named == nullptr ? 0 : zu_scn3d_getobj3dindex(scene, named);
        }
        zu_mem_dealloc(names);
    }
}

// The sectors of SECT; false when a scene is missing or unreadable.
bool readsectors(zu_tworld3d *world, int file, int limit, int fileend, int version)
{
    if (!childrenfit(file, limit, fileend, 4, "SECT")) return false;
    int count = 0;
    zu_filechunck_readint(file, &count);
    int room = zu_filechunck_getcurrentend(file) - zu_filechunck_getcurrentstart(file) - 12;
    if (count < 0 || count > room / SECTORBYTES) {
        zu_winbox_printerror("zu_world3d_loadchunck() error: [SECT] sector count does not fit!", RED);
        return false;
    }
    if (count == 0) return true;
    zu_array_insertp32(world->nbsector, world->sector, 0, count);
    memset(world->sector.get(), 0, sizeof(zu_tworld3dsector) * (size_t)count);
    int parent = zu_filechunck_getcurrentstart(file) + 8;
    int offset = 4;
    for (int i = 0; i < count; i++) {
        zu_sys_launchprogressbar("Loading sector...");
        zu_tworld3dsector &s = world->sector[i];
        int at = zu_filechunck_openread(file, limit, "SCEN", offset);
        if (at < 0) {
            zu_winbox_consolerror("zu_world3d_loadchunck() error: [SCEN] not found in [SECT]!", RED);
            return false;
        }
        int end = zu_filechunck_getcurrentend(file);
        zu_filechunck_close(file);
        zu_tscn3d *scene = zu_scn3d_loadchunck(file, limit, at - parent);
        // A scene the reader refused has been reported by it.
        if (scene == nullptr) return false;
        zu_p32set(s.scene, scene);
        zu_world3d_updatescn3d(world, scene);
        offset = end - parent;
        if (version >= 5968) {
            at = zu_filechunck_openread(file, limit, "OTRE", offset);
            if (at >= 0) {
                end = zu_filechunck_getcurrentend(file);
                zu_filechunck_close(file);
                zu_toctree *octree = zu_octree_loadchunck(file, limit, at - parent);
                if (octree != nullptr) {
                    s.octree = *octree;
                    zu_mem_dealloc(octree);
                }
                offset = end - parent;
            }
        }
        int size = 0;
        bool found = false;
        uint8_t *bytes = readafter(file, limit, fileend, "PORT", offset, &size, &found);
        if (!found) red("zu_world3d_loadchunck() warning: [PORT] not found in [SECT]!");
        readportals(s, bytes, size);
        if (bytes != nullptr) zu_mem_dealloc(bytes);
        bytes = readafter(file, limit, fileend, "OCDR", offset, &size, &found);
        readoccluders(world, i, bytes, size, version);
        if (bytes != nullptr) zu_mem_dealloc(bytes);
    }
    return true;
}

void writeportals(int file, const zu_tworld3dsector &s)
{
    zu_filechunck_openwrite(file, "PORT");
    int n = s.portal ? s.nbportal : 0;
    zu_filechunck_writeint(file, n);
    for (int i = 0; i < n; i++) {
        zu_filechunck_writeint(file, s.portal[i].link);
        zu_filechunck_writeint(file, s.portal[i].object);
    }
    zu_filechunck_close(file);
}

void writeoccluders(int file, zu_tworld3d *world, int sector)
{
    zu_filechunck_openwrite(file, "OCDR");
    int n = zu_world3d_getnboccluder(world, sector);
    zu_filechunck_writeint(file, n);
    for (int i = 0; i < n; i++) {
        tworld3doccluder *o = zu_world3d_getindexedoccluder(world, sector, i);
        zu_filechunck_writeint(file, o->type);
        const float v[7] = {o->pos[0], o->pos[1], o->pos[2], o->radius, o->size[0], o->size[1], o->size[2]};
        for (float f : v)
            zu_filechunck_writefloat(file, f);
    }
    zu_filechunck_close(file);
}

} // namespace

int zu_world3d_savechunck(zu_tworld3d *world, int file, tworld3duserwritefn writer)
{
    if (world == nullptr) return 0;
    zu_filechunck_openwrite(file, "WRLD");
    zu_filechunck_openwrite(file, "VERS");
    zu_filechunck_writeint(file, zu_velkoran_getversion());
    zu_filechunck_close(file);
    zu_filechunck_openwrite(file, "NAME");
    zu_filechunck_writepackedstring(file, world->name);
    zu_filechunck_close(file);
    // A picture is shared by every scene that names it, and the check of
    // each (the sectors' below, the skins' in the user chunk) may crunch it:
    // settled first with the list entry's material, no scene writes it
    // before another changes it.
    for (int i = 0; i < world->nbmaterial3d; i++)
        zu_material3d_check(&world->material3d[i]);
    if (world->nbsector > 0) {
        zu_filechunck_openwrite(file, "SECT");
        zu_filechunck_writeint(file, world->nbsector);
        for (int i = 0; i < world->nbsector; i++) {
            zu_tworld3dsector &s = world->sector[i];
            // The scene's saving check gives a scene without materials the
            // default picture. Where the world holds a picture of that name
            // (a skin's), the sector writes that one: a load joins pictures
            // by name, so two under one name would not come back as saved.
            if (s.scene && zu_scn3d_getnbmaterial3d(s.scene.get()) <= 0) {
                zu_scn3d_checkparts(s.scene.get(), 0);
                zu_world3d_sharescn3d(world, s.scene.get());
            }
            zu_scn3d_savechunck(s.scene.get(), file);
            zu_octree_savechunck(&s.octree, file);
            writeportals(file, s);
            writeoccluders(file, world, i);
        }
        zu_filechunck_close(file);
    }
    zu_filechunck_openwrite(file, "USER");
    if (writer != nullptr)
        writer(world, file);
    else if (world->userdata && world->userdatasize > 0)
        zu_filechunck_write(file, world->userdata.get(), world->userdatasize);
    zu_filechunck_close(file);
    return zu_filechunck_close(file);
}

zu_tworld3d *zu_world3d_loadchunck(int file, int limit, int offset, tworld3duserreadfn reader)
{
    zu_sys_launchprogressbar("Loading world3d...");
    int fileend = zu_file_getlength(file);
    int depth = ptr_tfileglobal.nbfilechunck;
    if (zu_filechunck_openread(file, limit, "WRLD", offset) < 0) {
        red("zu_world3d_loadchunck() error: [WRLD] not found!");
        return nullptr;
    }
    int wrld = ptr_tfileglobal.nbfilechunck;
    if (!childrenfit(file, limit, fileend, 0, "WRLD")) {
        closeto(file, depth);
        return nullptr;
    }
    int version = 0, size = 0;
    bool found = false;
    uint8_t *bytes = zu_filechunck_readwhole(file, limit, fileend, "VERS", &size, &found);
    if (bytes != nullptr && size >= 4) version = get32(bytes);
    if (bytes != nullptr) zu_mem_dealloc(bytes);
    bytes = zu_filechunck_readwhole(file, limit, fileend, "NAME", &size, &found);
    if (!found) {
        red("zu_world3d_loadchunck() error: [NAME] not found in [WRLD]!");
        closeto(file, depth);
        return nullptr;
    }
    zu_tworld3d *world = zu_world3d_new("");
    readname(bytes, size, version, world->name);
    if (bytes != nullptr) zu_mem_dealloc(bytes);
    if (zu_filechunck_openread(file, limit, "SECT", 0) < 0) {
        red("zu_world3d_loadchunck() warning: [sector] not found!");
    } else {
        bool ok = readsectors(world, file, limit, fileend, version);
        closeto(file, wrld);
        if (!ok) {
            closeto(file, depth);
            zu_world3d_free(world);
            return nullptr;
        }
    }
    if (zu_filechunck_openread(file, limit, "USER", 0) >= 0) {
        int user = ptr_tfileglobal.nbfilechunck;
        if (reader != nullptr) {
            reader(world, file, limit, 0);
        } else {
            int at = zu_filechunck_getcurrentstart(file), end = zu_filechunck_getcurrentend(file);
            int n = end - (at + 8);
            if (n > 0 && end <= fileend) {
                auto *data = static_cast<uint8_t *>(zu_mem_alloc(n));
                zu_file_seek(file, at + 8, 0);
                if (zu_file_read(file, data, n) == n)
                    zu_world3d_setuserdata(world, n, data);
                else
                    zu_mem_dealloc(data);
            }
        }
        closeto(file, user - 1);
    }
    closeto(file, depth);
    dropbadportals(world);
    if (version <= 5967) resolveportalnames(world);
    if (version <= 6223) zu_world3d_insertoctree(world);
    for (int i = 0; i < world->nbsector; i++)
        zu_world3d_relinkoctree(world, i);
    return world;
}

zu_tworld3d *zu_world3d_load(const char *path, tworld3duserreadfn reader)
{
    if (path == nullptr) return nullptr;
    zu_tworld3d *world = zu_file_loadwhole(
        path, [reader](int file, int limit, int offset) { return zu_world3d_loadchunck(file, limit, offset, reader); });
    if (world != nullptr && world->name[0] == 0) {
        size_t n = strlen(path);
        memcpy(world->name, path, n < 15 ? n : 15);
        world->name[n < 15 ? n : 15] = 0;
    }
    return world;
}

int zu_world3d_save(zu_tworld3d *world, const char *path, tworld3duserwritefn writer)
{
    if (world == nullptr || path == nullptr) return -1;
    // Through the safe save: a failed write keeps the old file, which is
    // never deleted first.
    int file = zu_file_safeopen(path);
    if (file < 0) return zu_winbox_savefailed("zu_world3d_save()", path);
    zu_world3d_savechunck(world, file, writer);
    return zu_file_safeclose(file, 1) == 0 ? 0 : zu_winbox_savefailed("zu_world3d_save()", path);
}
