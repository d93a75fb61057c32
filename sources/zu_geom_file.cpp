// Velkoran Zu hardware geometry batches: the GEOM chunk, load and save,
// release, binding to a scene, and the accessors the back end and scripts
// walk the batches with. Batches come from files, so every count is held
// against the bytes that hold it and every index a vertex names is checked
// before the object's arrays are reached through it.
#include "zu_geom.h"

#include "zu_console.h"
#include "zu_driver.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_xarray.h"

#include <cstring>

namespace {

const int RED = 0x8000;

// Bytes of the stored records: a mesh's four ints, a face list's fixed
// fields, a vertex.
const int MESHBYTES = 16;
// The smallest a stored face list can be: 12 bytes of render mode, material index and alpha, three
// vertex counts of 4 bytes each, and 12 bytes of ids, 36 in all. A list whose three counts are 0
// takes exactly that, so a list count can be held against the bytes left before anything is
// allocated for it.
const int LISTBYTES = 12 + 3 * 4 + 12;
const int VERTEXBYTES = 52;

// The type asked for has to be the one whose size the array was created with, since the cast
// checks nothing. Callers keep the index below the array's cell count.
template <typename T> T *cell(zu_txarray *x, int i) { return static_cast<T *>(zu_xarray_getcell(x, i, 0)); }

// Reads one count and that many vertices. A count of 0 leaves the caller's pointer null, the form
// an empty array has everywhere in these records. The new array is handed over before its fields
// are read, so after a failure the caller can still release it.
bool readvertices(zu_tchunkreader &r, zu_txarray **to)
{
    int32_t n = r.int32();
    // The count is tested before it sizes an allocation: with 520 bytes left, 10 vertices of 52
    // bytes fit and 11 are refused.
    if (!r.ok || !r.count(n, VERTEXBYTES)) return false;
    if (n == 0) return true;
    zu_txarray *x = zu_xarray_newarray((int)sizeof(zu_tgeomvertex));
    auto *v = static_cast<zu_tgeomvertex *>(zu_xarray_insertblock(x, 0, n));
    *to = x;
    // The order of the fields is the file format: five integers, then eight floats, as
    // writevertices puts them out. A change to one side needs the same change to the other, and in
    // VERTEXBYTES.
    for (int i = 0; i < n; i++) {
        v[i].flag = r.int32();
        v[i].faceindex = r.int32();
        v[i].pointfaceindex = r.int32();
        v[i].pointindex = r.int32();
        v[i].channel = r.int32();
        // The comma operator fixes the order from left to right, so x, y and z are taken from the
        // bytes in the order they were written. Moving these reads into the arguments of one call
        // would lose that guarantee.
        v[i].x = r.real(), v[i].y = r.real(), v[i].z = r.real();
        v[i].r = r.real(), v[i].g = r.real(), v[i].b = r.real();
        v[i].u = r.real(), v[i].v = r.real();
    }
    return r.ok;
}

// The MESH body into zeroed batches; false on the first count that the
// bytes left cannot hold. What was made stays in the batches for the
// caller to free.
bool readmeshes(zu_tchunkreader &r, zu_tgeom *geom)
{
    int32_t meshes = r.int32();
    if (!r.ok || !r.count(meshes, MESHBYTES)) return false;
    if (meshes == 0) return true;
    // The array is hung on the batches before any mesh is read, so zu_geom_free can reach it when
    // a later count fails.
    geom->mesh = zu_xarray_newarray((int)sizeof(zu_tgeommesh));
    zu_xarray_insertblock(geom->mesh, 0, meshes);
    for (int i = 0; i < meshes; i++) {
        zu_tgeommesh *m = cell<zu_tgeommesh>(geom->mesh, i);
        *m = zu_tgeommesh{};
        // Only the object's index comes from the file. The object pointer stays null until
        // zu_geom_updatescn3d looks the index up in a scene.
        m->numobj3d = r.int32();
        m->nbface = r.int32();
        m->nbtriangle = r.int32();
        int32_t lists = r.int32();
        if (!r.ok || !r.count(lists, LISTBYTES)) return false;
        // A mesh without lists is valid and keeps a null list array; reading goes on with the next
        // mesh.
        if (lists == 0) continue;
        m->facelist = zu_xarray_newarray((int)sizeof(zu_tgeomfacelist));
        zu_xarray_insertblock(m->facelist, 0, lists);
        for (int k = 0; k < lists; k++) {
            zu_tgeomfacelist *l = cell<zu_tgeomfacelist>(m->facelist, k);
            *l = zu_tgeomfacelist{};
            l->render = r.int32();
            l->nummaterial = r.int32();
            l->alpha = r.real();
            // The three arrays follow each other as triangles, fans, strips, and the first one
            // that fails stops the reading of those after it. The ids come after the vertices, so
            // they can only be found once all three arrays have been read.
            if (!readvertices(r, &l->triangle) || !readvertices(r, &l->fan) || !readvertices(r, &l->strip))
                return false;
            l->triangleid = r.int32();
            l->fanid = r.int32();
            l->stripid = r.int32();
            if (!r.ok) return false;
        }
    }
    return true;
}

// Writes a sub-chunk that holds a single integer, opened and closed here so that it can't be left
// open around the next one.
void writevalue(int file, const char *tag, int32_t value)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_writeint(file, value);
    zu_filechunck_close(file);
}

// Counterpart of readvertices: the count, then each vertex field by field. An array without cells
// becomes a count of 0, which loads back as a null pointer.
void writevertices(int file, zu_txarray *x)
{
    int n = zu_xarray_getnbcell(x);
    zu_filechunck_writeint(file, n);
    for (int i = 0; i < n; i++) {
        const zu_tgeomvertex *v = cell<zu_tgeomvertex>(x, i);
        const int32_t ints[5] = {v->flag, v->faceindex, v->pointfaceindex, v->pointindex, v->channel};
        for (int32_t k : ints)
            zu_filechunck_writeint(file, k);
        const float reals[8] = {v->x, v->y, v->z, v->r, v->g, v->b, v->u, v->v};
        for (float k : reals)
            zu_filechunck_writefloat(file, k);
    }
}

// Releases the vertices but not the list, whose render mode, material, alpha, ids and back end
// pointers remain usable. The pointers are set to null so that a second call finds nothing to
// free.
void freelistvertices(zu_tgeomfacelist *l)
{
    zu_txarray **arrays[3] = {&l->triangle, &l->fan, &l->strip};
    for (zu_txarray **x : arrays) {
        if (*x != nullptr) zu_xarray_free(*x);
        *x = nullptr;
    }
}

// Lets one body serve the three vertex arrays: kind 0 is triangles, 1 is fans, and any other value
// is strips.
zu_txarray *vertexarray(zu_tgeomfacelist *l, int kind)
{
    if (l == nullptr) return nullptr;
    return kind == 0 ? l->triangle : kind == 1 ? l->fan : l->strip;
}

// The index counts vertices, not primitives: a list of two triangles has indices 0 to 5, and 6
// answers null. The result points into the array itself, so it lasts only until the vertices are
// freed.
zu_tgeomvertex *indexedvertex(zu_tgeomfacelist *l, int kind, int index)
{
    zu_txarray *x = vertexarray(l, kind);
    if (x == nullptr || index < 0 || index >= zu_xarray_getnbcell(x)) return nullptr;
    return cell<zu_tgeomvertex>(x, index);
}

// Measures a run by its flags. With flags 0 1 1 0 1 1 1, index 0 answers 3, index 3 answers 4, and
// index 1 answers 0 because it lies inside a run. Adding each answer to the index leads to the
// next run; a caller walking this way has to stop on 0, or it would stay in place.
int primitivecount(zu_tgeomfacelist *l, int kind, int index)
{
    zu_txarray *x = vertexarray(l, kind);
    int n = zu_xarray_getnbcell(x);
    if (x == nullptr || index < 0 || index >= n || cell<zu_tgeomvertex>(x, index)->flag != 0) return 0;
    int k = index + 1;
    // A flag other than 0 or 1, which a file may hold, ends the run here and starts none of its
    // own.
    while (k < n && cell<zu_tgeomvertex>(x, k)->flag == 1)
        k++;
    return k - index;
}

// The face-point cell of the vertex's corner, or null when the object has
// no such face or corner.
tobj3dpointface *cornerof(zu_tgeommesh *mesh, zu_tgeomvertex *vertex)
{
    if (mesh == nullptr || vertex == nullptr || mesh->obj3d == nullptr) return nullptr;
    zu_tobj3d *o = mesh->obj3d;
    int f = vertex->faceindex, k = vertex->pointfaceindex;
    // The face index is checked before the face is read, because the corner limit and the first
    // corner cell both come from that face.
    if (f < 0 || f >= o->nbface || o->face.get() == nullptr) return nullptr;
    const tobj3dface &face = o->face[f];
    if (k < 0 || k >= face.nbpoint) return nullptr;
    // The sum is made in 64 bits so that a large first cell plus the corner can't wrap round to a
    // small index. A face starting at cell 12 with corner 2 gives cell 14, which must still lie
    // below the object's face-point count.
    int64_t at = (int64_t)face.firstpoint + k;
    if (face.firstpoint < 0 || at >= o->nbpointface || o->pointface.get() == nullptr) return nullptr;
    return o->pointface.get() + at;
}

// Finds the vertex's point in either of the object's point arrays, original or transformed, with
// the same index and the same limit. Points lie as three floats each, so point 5 starts at float
// 15.
float *pointof(zu_tgeommesh *mesh, zu_tgeomvertex *vertex, float *points)
{
    if (mesh == nullptr || vertex == nullptr || mesh->obj3d == nullptr || points == nullptr) return nullptr;
    int p = vertex->pointindex;
    if (p < 0 || p >= mesh->obj3d->nbpoint) return nullptr;
    return points + 3 * (int64_t)p;
}

} // namespace

// Record ----------------------------------------------------------------------

void *zu_geom_getparentclass(zu_tgeom *geom) { return geom == nullptr ? nullptr : geom->parentclass; }

// Owner and callback are replaced together, so a callback is not left paired with an earlier
// owner.
void zu_geom_setparentclass(zu_tgeom *geom, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (geom == nullptr) return;
    geom->parentclass = parentclass;
    geom->deleteparentclass = deleteparentclass;
}

// Chunk -----------------------------------------------------------------------

zu_tgeom *zu_geom_load(const char *path) { return zu_file_loadwhole(path, zu_geom_loadchunck); }

// Reads the sub-chunks in the order they are written: VERS, PACK, MESH. VERS may be absent, PACK
// may not, and a chunk without MESH gives batches with no meshes. The result is not bound to a
// scene: zu_geom_updatescn3d has to run before its objects and materials can be reached.
zu_tgeom *zu_geom_loadchunck(int file, int limit, int offset)
{
    // Sub-chunks are read whole, so their claimed sizes are held against
    // the bytes the file really has.
    int fileend = zu_file_getlength(file);
    if (zu_filechunck_openread(file, limit, "GEOM", offset) < 0) {
        zu_winbox_printcolorconsol("zu_geom_loadchunck() error: [GEOM] not found!", RED);
        return nullptr;
    }
    int size = 0;
    uint8_t *bytes = zu_filechunck_readwhole(file, limit, fileend, "VERS", &size);
    if (bytes != nullptr) zu_mem_dealloc(bytes);
    bytes = zu_filechunck_readwhole(file, limit, fileend, "PACK", &size);
    // GEOM is open by now, so this way out has to close it, unlike the one above where the chunk
    // was not found.
    if (bytes == nullptr) {
        zu_filechunck_close(file);
        return nullptr;
    }
    zu_mem_dealloc(bytes);
    // Cleared memory gives a null owner, scene and mesh array, which is the state the batches keep
    // when the file has no MESH.
    auto *geom = static_cast<zu_tgeom *>(zu_mem_clearalloc((int)sizeof(zu_tgeom)));
    bool found = false;
    bytes = zu_filechunck_readwhole(file, limit, fileend, "MESH", &size, &found);
    // Tells a missing MESH from one that is there but could not be read. If it was not found the
    // load succeeds empty; if it was found and no bytes came back, ok stays false and the load
    // fails.
    bool ok = !found;
    if (bytes != nullptr) {
        zu_tchunkreader r = {bytes, size, 0, true};
        ok = readmeshes(r, geom);
        // The bytes can go at once, because readmeshes copies every value into the batches and
        // keeps no address into them.
        zu_mem_dealloc(bytes);
    }
    zu_filechunck_close(file);
    if (ok) return geom;
    zu_geom_free(geom);
    return nullptr;
}

// Null batches are refused before the file is opened, so the path is left alone.
// zu_geom_savechunck differs: given null it still writes an empty GEOM chunk.
int zu_geom_save(zu_tgeom *geom, const char *path)
{
    if (geom == nullptr) return -1;
    int file = zu_file_safeopen(path);
    if (file < 0) return zu_winbox_savefailed("zu_geom_save()", path);
    zu_geom_savechunck(geom, file);
    return zu_file_safeclose(file, 1) == 0 ? 0 : zu_winbox_savefailed("zu_geom_save()", path);
}

// Nests VERS, PACK and MESH inside GEOM. Pointers to objects, materials and back end records are
// left out; the indices written in their place let zu_geom_updatescn3d find the objects and
// materials again. The layout is the one readmeshes expects, including the minimum sizes it checks
// counts against.
int zu_geom_savechunck(zu_tgeom *geom, int file)
{
    zu_filechunck_openwrite(file, "GEOM");
    if (geom == nullptr) return zu_filechunck_close(file);
    writevalue(file, "VERS", zu_velkoran_getversion());
    writevalue(file, "PACK", zu_sys_getpack());
    zu_filechunck_openwrite(file, "MESH");
    int meshes = zu_xarray_getnbcell(geom->mesh);
    zu_filechunck_writeint(file, meshes);
    for (int i = 0; i < meshes; i++) {
        zu_tgeommesh *m = cell<zu_tgeommesh>(geom->mesh, i);
        int lists = zu_xarray_getnbcell(m->facelist);
        zu_filechunck_writeint(file, m->numobj3d);
        zu_filechunck_writeint(file, m->nbface);
        zu_filechunck_writeint(file, m->nbtriangle);
        zu_filechunck_writeint(file, lists);
        for (int k = 0; k < lists; k++) {
            zu_tgeomfacelist *l = cell<zu_tgeomfacelist>(m->facelist, k);
            zu_filechunck_writeint(file, l->render);
            zu_filechunck_writeint(file, l->nummaterial);
            zu_filechunck_writefloat(file, l->alpha);
            writevertices(file, l->triangle);
            writevertices(file, l->fan);
            writevertices(file, l->strip);
            zu_filechunck_writeint(file, l->triangleid);
            zu_filechunck_writeint(file, l->fanid);
            zu_filechunck_writeint(file, l->stripid);
        }
    }
    // Closes the innermost chunk first: this ends MESH, and the next call ends GEOM and supplies
    // the result.
    zu_filechunck_close(file);
    return zu_filechunck_close(file);
}

// Lifetime --------------------------------------------------------------------

void zu_geom_free(zu_tgeom *geom)
{
    if (geom == nullptr) return;
    int meshes = zu_xarray_getnbcell(geom->mesh);
    for (int i = 0; i < meshes; i++) {
        zu_tgeommesh *m = cell<zu_tgeommesh>(geom->mesh, i);
        zu_geom_meshfreevertex(m);
        if (m->facelist != nullptr) zu_xarray_free(m->facelist);
    }
    if (geom->mesh != nullptr) zu_xarray_free(geom->mesh);
    zu_mem_dealloc(geom);
}

// Drops the vertices while meshes and lists stay. Vertex counts are 0 from then on, so a later
// save stores empty lists, and zu_geom_meshisvalid has nothing left to check; ask it before this
// call.
void zu_geom_freevertex(zu_tgeom *geom)
{
    if (geom == nullptr) return;
    int meshes = zu_xarray_getnbcell(geom->mesh);
    for (int i = 0; i < meshes; i++)
        zu_geom_meshfreevertex(cell<zu_tgeommesh>(geom->mesh, i));
}

void zu_geom_meshfreevertex(zu_tgeommesh *mesh)
{
    if (mesh == nullptr) return;
    int lists = zu_xarray_getnbcell(mesh->facelist);
    for (int k = 0; k < lists; k++)
        freelistvertices(cell<zu_tgeomfacelist>(mesh->facelist, k));
}

// Turns stored indices into pointers and stops at the first one the scene lacks. The scene and the
// meshes handled before that point stay bound, so a non-null zu_geom_getscn3d doesn't prove
// success; the return value does. Batches without meshes answer 1.
int zu_geom_updatescn3d(zu_tgeom *geom, zu_tscn3d *scene)
{
    if (geom == nullptr || scene == nullptr) return 0;
    geom->scn3d = scene;
    int meshes = zu_xarray_getnbcell(geom->mesh);
    for (int i = 0; i < meshes; i++) {
        zu_tgeommesh *m = cell<zu_tgeommesh>(geom->mesh, i);
        m->obj3d = zu_scn3d_getindexedobj3d(scene, m->numobj3d);
        if (m->obj3d == nullptr) return 0;
        int lists = zu_xarray_getnbcell(m->facelist);
        for (int k = 0; k < lists; k++) {
            zu_tgeomfacelist *l = cell<zu_tgeomfacelist>(m->facelist, k);
            l->material = zu_scn3d_getindexedmaterial3d(scene, l->nummaterial);
            if (l->material == nullptr) return 0;
        }
    }
    return 1;
}

// Accessors -------------------------------------------------------------------

zu_tscn3d *zu_geom_getscn3d(zu_tgeom *geom) { return geom == nullptr ? nullptr : geom->scn3d; }
int zu_geom_getnbmesh(zu_tgeom *geom) { return geom == nullptr ? 0 : zu_xarray_getnbcell(geom->mesh); }

zu_tgeommesh *zu_geom_getindexedmesh(zu_tgeom *geom, int index)
{
    if (geom == nullptr || index < 0 || index >= zu_xarray_getnbcell(geom->mesh)) return nullptr;
    return cell<zu_tgeommesh>(geom->mesh, index);
}

// 0 is also the index of a scene's first object, so the answer alone doesn't tell a null mesh from
// that object.
int zu_geom_meshgetnumobj3d(zu_tgeommesh *mesh) { return mesh == nullptr ? 0 : mesh->numobj3d; }
zu_tobj3d *zu_geom_meshgetobj3d(zu_tgeommesh *mesh) { return mesh == nullptr ? nullptr : mesh->obj3d; }
int zu_geom_meshgetnbface(zu_tgeommesh *mesh) { return mesh == nullptr ? 0 : mesh->nbface; }
int zu_geom_meshgetnbtriangle(zu_tgeommesh *mesh) { return mesh == nullptr ? 0 : mesh->nbtriangle; }
int zu_geom_meshgetnbfacelist(zu_tgeommesh *mesh) { return mesh == nullptr ? 0 : zu_xarray_getnbcell(mesh->facelist); }

zu_tgeomfacelist *zu_geom_meshgetindexedfacelist(zu_tgeommesh *mesh, int index)
{
    if (mesh == nullptr || index < 0 || index >= zu_xarray_getnbcell(mesh->facelist)) return nullptr;
    return cell<zu_tgeomfacelist>(mesh->facelist, index);
}

// Steps to the neighbouring cell without knowing where the array ends, so the result for a real
// list is not null even past the last one. Callers bound the walk with zu_geom_meshgetnbfacelist:
// three lists allow two steps from the first.
zu_tgeomfacelist *zu_geom_getnextfacelist(zu_tgeomfacelist *facelist)
{
    return facelist == nullptr ? nullptr : facelist + 1;
}

int zu_geom_facelistgetrender(zu_tgeomfacelist *facelist) { return facelist == nullptr ? 0 : facelist->render; }
int zu_geom_facelistgetnummaterial3d(zu_tgeomfacelist *facelist)
{
    return facelist == nullptr ? 0 : facelist->nummaterial;
}
zu_tmaterial3d *zu_geom_facelistgetmaterial3d(zu_tgeomfacelist *facelist)
{
    return facelist == nullptr ? nullptr : facelist->material;
}
float zu_geom_facelistgetalpha(zu_tgeomfacelist *facelist) { return facelist == nullptr ? 0.0f : facelist->alpha; }
// Counts vertices, not triangles: two triangles answer 6. The fan and strip counts work the same
// way.
int zu_geom_facelistgetnbtriangle(zu_tgeomfacelist *facelist) { return zu_xarray_getnbcell(vertexarray(facelist, 0)); }
int zu_geom_facelistgetnbfan(zu_tgeomfacelist *facelist) { return zu_xarray_getnbcell(vertexarray(facelist, 1)); }
int zu_geom_facelistgetnbstrip(zu_tgeomfacelist *facelist) { return zu_xarray_getnbcell(vertexarray(facelist, 2)); }

zu_tgeomvertex *zu_geom_facelistgetindexedtriangle(zu_tgeomfacelist *facelist, int index)
{
    return indexedvertex(facelist, 0, index);
}
zu_tgeomvertex *zu_geom_facelistgetindexedfan(zu_tgeomfacelist *facelist, int index)
{
    return indexedvertex(facelist, 1, index);
}
zu_tgeomvertex *zu_geom_facelistgetindexedstrip(zu_tgeomfacelist *facelist, int index)
{
    return indexedvertex(facelist, 2, index);
}
int zu_geom_facelistgettriangleprimitivecount(zu_tgeomfacelist *facelist, int index)
{
    return primitivecount(facelist, 0, index);
}
int zu_geom_facelistgetfanprimitivecount(zu_tgeomfacelist *facelist, int index)
{
    return primitivecount(facelist, 1, index);
}
int zu_geom_facelistgetstripprimitivecount(zu_tgeomfacelist *facelist, int index)
{
    return primitivecount(facelist, 2, index);
}

int zu_geom_facelistgettriangleid(zu_tgeomfacelist *facelist) { return facelist == nullptr ? 0 : facelist->triangleid; }
void zu_geom_facelistsettriangleid(zu_tgeomfacelist *facelist, int id)
{
    if (facelist != nullptr) facelist->triangleid = id;
}
int zu_geom_facelistgetfanid(zu_tgeomfacelist *facelist) { return facelist == nullptr ? 0 : facelist->fanid; }
void zu_geom_facelistsetfanid(zu_tgeomfacelist *facelist, int id)
{
    if (facelist != nullptr) facelist->fanid = id;
}
int zu_geom_facelistgetstripid(zu_tgeomfacelist *facelist) { return facelist == nullptr ? 0 : facelist->stripid; }
void zu_geom_facelistsetstripid(zu_tgeomfacelist *facelist, int id)
{
    if (facelist != nullptr) facelist->stripid = id;
}
void *zu_geom_facelistgettrianglepointer(zu_tgeomfacelist *facelist)
{
    return facelist == nullptr ? nullptr : facelist->trianglepointer;
}
// The address is kept as given and is null again after a load, since it is not part of the file.
void zu_geom_facelistsettrianglepointer(zu_tgeomfacelist *facelist, void *pointer)
{
    if (facelist != nullptr) facelist->trianglepointer = pointer;
}
void *zu_geom_facelistgetfanpointer(zu_tgeomfacelist *facelist)
{
    return facelist == nullptr ? nullptr : facelist->fanpointer;
}
void zu_geom_facelistsetfanpointer(zu_tgeomfacelist *facelist, void *pointer)
{
    if (facelist != nullptr) facelist->fanpointer = pointer;
}
void *zu_geom_facelistgetstrippointer(zu_tgeomfacelist *facelist)
{
    return facelist == nullptr ? nullptr : facelist->strippointer;
}
void zu_geom_facelistsetstrippointer(zu_tgeomfacelist *facelist, void *pointer)
{
    if (facelist != nullptr) facelist->strippointer = pointer;
}

// Sets up the state shared by all faces of the list, so one call serves its triangles, fans and
// strips. The material is passed on as it stands, which is null until the batches are bound.
void zu_geom_facelistshader(zu_tgeomfacelist *facelist)
{
    if (facelist == nullptr) return;
    zu_driver_render3dshader(facelist->material, zu_ftoi(facelist->alpha), facelist->render, 0);
}

int zu_geom_vertexgetflag(zu_tgeomvertex *vertex) { return vertex == nullptr ? 0 : vertex->flag; }
int zu_geom_vertexgetfaceindex(zu_tgeomvertex *vertex) { return vertex == nullptr ? 0 : vertex->faceindex; }
int zu_geom_vertexgetpointfaceindex(zu_tgeomvertex *vertex) { return vertex == nullptr ? 0 : vertex->pointfaceindex; }
int zu_geom_vertexgetpointindex(zu_tgeomvertex *vertex) { return vertex == nullptr ? 0 : vertex->pointindex; }
int zu_geom_vertexgetchannel(zu_tgeomvertex *vertex) { return vertex == nullptr ? 0 : vertex->channel; }

// Each target may be null, so a caller can ask for a single coordinate. The same holds for the
// colour and texture getters below.
void zu_geom_vertexgetpos(zu_tgeomvertex *vertex, float *x, float *y, float *z)
{
    if (x != nullptr) *x = vertex == nullptr ? 0.0f : vertex->x;
    if (y != nullptr) *y = vertex == nullptr ? 0.0f : vertex->y;
    if (z != nullptr) *z = vertex == nullptr ? 0.0f : vertex->z;
}

void zu_geom_vertexgetcolor(zu_tgeomvertex *vertex, float *r, float *g, float *b)
{
    if (r != nullptr) *r = vertex == nullptr ? 0.0f : vertex->r;
    if (g != nullptr) *g = vertex == nullptr ? 0.0f : vertex->g;
    if (b != nullptr) *b = vertex == nullptr ? 0.0f : vertex->b;
}

void zu_geom_vertexgetcoordmap(zu_tgeomvertex *vertex, float *u, float *v)
{
    if (u != nullptr) *u = vertex == nullptr ? 0.0f : vertex->u;
    if (v != nullptr) *v = vertex == nullptr ? 0.0f : vertex->v;
}

float *zu_geom_vertexgetpospointer(zu_tgeommesh *mesh, zu_tgeomvertex *vertex)
{
    // The tests are repeated here because the argument is worked out before pointof runs; without
    // them a null mesh or object would be read through first.
    return pointof(mesh, vertex, mesh == nullptr || mesh->obj3d == nullptr ? nullptr : mesh->obj3d->point.get());
}

float *zu_geom_vertexgetcamerapointer(zu_tgeommesh *mesh, zu_tgeomvertex *vertex)
{
    return pointof(mesh, vertex, mesh == nullptr || mesh->obj3d == nullptr ? nullptr : mesh->obj3d->camerapoints.get());
}

// Needs only the face, so the vertex's corner is not checked. The address is that of the first
// colour entry, whatever channel the vertex names.
uint8_t *zu_geom_vertexgetfacecolorpointer(zu_tgeommesh *mesh, zu_tgeomvertex *vertex)
{
    if (mesh == nullptr || vertex == nullptr || mesh->obj3d == nullptr) return nullptr;
    zu_tobj3d *o = mesh->obj3d;
    int f = vertex->faceindex;
    if (f < 0 || f >= o->nbface || o->face.get() == nullptr) return nullptr;
    return o->face[f].color[0];
}

// Gives the colour of one corner, where the getter above gives that of the whole face. The address
// lies in the object, so it shows the object's present value and not the one packed into the
// vertex.
uint8_t *zu_geom_vertexgetcolorpointer(zu_tgeommesh *mesh, zu_tgeomvertex *vertex)
{
    tobj3dpointface *c = cornerof(mesh, vertex);
    return c == nullptr ? nullptr : c->dynamiccolor;
}

float *zu_geom_vertexgetcoordmappointer(zu_tgeommesh *mesh, zu_tgeomvertex *vertex)
{
    tobj3dpointface *c = cornerof(mesh, vertex);
    return c == nullptr ? nullptr : c->u;
}

// Uses the address getters as tests: cornerof proves face and corner, the position getter proves
// the point. One bad vertex refuses the whole mesh. An unbound mesh answers 0, so binding comes
// first; a bound mesh without vertices answers 1.
int zu_geom_meshisvalid(zu_tgeommesh *mesh)
{
    if (mesh == nullptr || mesh->obj3d == nullptr) return 0;
    int lists = zu_xarray_getnbcell(mesh->facelist);
    for (int k = 0; k < lists; k++) {
        zu_tgeomfacelist *l = cell<zu_tgeomfacelist>(mesh->facelist, k);
        for (int kind = 0; kind < 3; kind++) {
            zu_txarray *x = vertexarray(l, kind);
            int n = zu_xarray_getnbcell(x);
            for (int i = 0; i < n; i++) {
                zu_tgeomvertex *v = cell<zu_tgeomvertex>(x, i);
                // The channel needs its own test, since neither of the two lookups reads it.
                if (v->channel < 0 || v->channel >= ZU_OBJ3D_NBCHANNEL || cornerof(mesh, v) == nullptr ||
                    zu_geom_vertexgetpospointer(mesh, v) == nullptr)
                    return 0;
            }
        }
    }
    return 1;
}
