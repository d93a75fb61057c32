// Velkoran Zu scene import: the record, its options and the picture loader.
#include "zu_importer3d.h"

#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_mem.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_xarray.h"

namespace {

// The third argument of the getter picks a component, as the ambient colour in readoptions shows
// with 1 to 3; -1 is passed for options that hold a single number.
int option(zu_tfield *options, const char *key) { return zu_field_getnamedkeyint(options, key, -1); }

// One key drives three flags, so at most one of them is 1. A missing key or another word leaves
// all three at 0, which means no centring was asked for.
void readcenter(zu_timporter3d *im, zu_tfield *options)
{
    const char *v = zu_field_getnamedkeyvalue(options, "importer_center");
    im->xyzcenter = v != nullptr && zu_str_cmpcase(v, "xyz") == 0;
    im->ycenter = v != nullptr && zu_str_cmpcase(v, "y") == 0;
    im->pivotcenter = v != nullptr && zu_str_cmpcase(v, "pivot") == 0;
}

// The position in names is the stored code, so the order must stay that of texturecompression in
// the record: "dct" gives 3. A missing or unknown word falls back to 0, rgb.
int readcompression(zu_tfield *options)
{
    static const char *const names[] = {"rgb", "paletted", "zutc", "dct", "vq"};
    const char *v = zu_field_getnamedkeyvalue(options, "importer_texturecompression");
    if (v == nullptr) return 0;
    // The bound is the number of names written out; a name added to the table needs it raised too.
    for (int i = 0; i < 5; i++)
        if (zu_str_cmpcase(v, names[i]) == 0) return i;
    return 0;
}

// Fills the defaults of a new record from the system field. Settings not assigned here, such as
// preserveemptyobject and hierarchisedanimation, keep the 0 of the cleared allocation.
void readoptions(zu_timporter3d *im)
{
    zu_tfield *o = zu_sys_getfield();
    im->optimizationlevel = option(o, "importer_optimizationlevel");
    im->welding = option(o, "importer_welding");
    im->weldingsize = option(o, "importer_weldingsize");
    im->ngonify = option(o, "importer_ngonify");
    im->octree = option(o, "importer_octree");
    readcenter(im, o);
    im->scale = option(o, "importer_scale");
    im->texturecompression = readcompression(o);
    im->lightraytracing = option(o, "importer_lightraytracing");
    im->lightradiosity = option(o, "importer_lightradiosity");
    im->fastradiosity = option(o, "importer_fastradiosity");
    im->radiosityiteration = option(o, "importer_radiosityiteration");
    im->radiosityradius = option(o, "importer_radiosityradius");
    im->radiosityattenuation = option(o, "importer_radiosityattenuation");
    im->cameraspeed = option(o, "importer_cameraspeed");
    im->quaternspeed = option(o, "importer_quaternionspeed");
    im->morphspeed = option(o, "importer_morphspeed");
    // Component 0 of the colour is its level, not a channel.
    im->ambientred = zu_field_getnamedkeyint(o, "importer_ambientlight", 1);
    im->ambientgreen = zu_field_getnamedkeyint(o, "importer_ambientlight", 2);
    im->ambientblue = zu_field_getnamedkeyint(o, "importer_ambientlight", 3);
    im->releaselight = option(o, "importer_releaselight");
    im->smoothlight = option(o, "importer_smoothlight");
    im->forcenormal = option(o, "importer_forcenormal");
    im->releasefirstframe = option(o, "importer_releasefirstframe");
    // The pack level comes from a system setting of its own, not from an importer key.
    im->packlevel = zu_sys_getpack();
}

// Releases what an object's cell points to, not the cell: objects are stored by value in the
// record's list, which the caller frees afterwards.
void freeobj(timporter3dobj *o)
{
    // The texts that faces point to belong to the record's facetext list, so the face cells can go
    // without a walk.
    zu_xarray_free(o->face);
    // A large import has millions of vertices: a fast array's cells are
    // walked in their block.
    zu_txarray *list = o->vertex;
    int n = zu_xarray_getnbcell(list);
    // Null when the list is no fast array or has no block yet; the loop then asks for its cells
    // one by one.
    auto *cells = list != nullptr && list->type == zu_xarray_typefastarray && list->pointer != 0
                      ? zu_ptr<timporter3dvertex>(list->pointer)
                      : nullptr;
    // The weight lists must go before the vertex array, since the pointers to them live in its
    // cells.
    for (int i = 0; i < n; i++) {
        auto *v = cells != nullptr ? cells + i : static_cast<timporter3dvertex *>(zu_xarray_getcell(list, i, 0));
        if (v->weight != nullptr) zu_xarray_free(v->weight);
    }
    zu_xarray_free(o->vertex);
    zu_xarray_free(o->animkey);
}

// Returns the address inside the list, not a copy, so writes through it change the record. T must
// be the type the list was created for, as the cast is unchecked.
template <typename T> T *cellat(zu_txarray *list, int index)
{
    // With 3 cells, indices 0 to 2 pass; -1 and 3 give null.
    if (list == nullptr || index < 0 || index >= zu_xarray_getnbcell(list)) return nullptr;
    return static_cast<T *>(zu_xarray_getcell(list, index, 0));
}

// A null list counts as empty, so loops over it simply do not run.
int count(zu_txarray *list) { return list == nullptr ? 0 : zu_xarray_getnbcell(list); }

} // namespace

void *zu_importer3d_getparentclass(zu_timporter3d *im) { return im == nullptr ? nullptr : im->parentclass; }

// The callback is kept for zu_importer3d_free. Setting another parent replaces both values without
// running the earlier callback.
void zu_importer3d_setparentclass(zu_timporter3d *im, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (im == nullptr) return;
    im->parentclass = parentclass;
    im->deleteparentclass = deleteparentclass;
}

zu_timporter3d *zu_importer3d_new(void)
{
    // The cleared block gives null pointers and zero flags, which the free function and the
    // settings not read from options rely on.
    auto *im = static_cast<zu_timporter3d *>(zu_mem_clearalloc((int)sizeof(zu_timporter3d)));
    im->usefield = 0;
    // mergescene and facetext hold pointers, the other lists whole structs. cellat on these two
    // therefore yields a pointer to a pointer.
    im->mergescene = zu_xarray_newfastarray((int)sizeof(zu_tscn3d *));
    im->material = zu_xarray_newfastarray((int)sizeof(timporter3dmaterial));
    im->obj = zu_xarray_newfastarray((int)sizeof(timporter3dobj));
    im->light = zu_xarray_newfastarray((int)sizeof(timporter3dlight));
    im->camera = zu_xarray_newfastarray((int)sizeof(timporter3dcamera));
    im->facetext = zu_xarray_newfastarray((int)sizeof(char *));
    readoptions(im);
    return im;
}

// Contents are released before the list that holds them, because the loops read their pointers
// from its cells. Material bitmaps are left alone: the record does not own them.
void zu_importer3d_free(zu_timporter3d *im)
{
    if (im == nullptr) return;
    for (int i = 0, n = count(im->obj); i < n; i++)
        freeobj(cellat<timporter3dobj>(im->obj, i));
    for (int i = 0, n = count(im->mergescene); i < n; i++)
        zu_scn3d_free(*cellat<zu_tscn3d *>(im->mergescene, i));
    zu_xarray_free(im->mergescene);
    zu_xarray_free(im->material);
    zu_xarray_free(im->obj);
    zu_xarray_free(im->light);
    zu_xarray_free(im->camera);
    // Faces share these texts, so they are released here, once per stored copy, and not face by
    // face.
    for (int i = 0, n = count(im->facetext); i < n; i++)
        zu_mem_dealloc(*cellat<char *>(im->facetext, i));
    zu_xarray_free(im->facetext);
    if (im->scenefield != nullptr) zu_field_free(im->scenefield);
    if (im->field != nullptr) zu_field_free(im->field);
    // Runs after the lists and trees are gone but before the record itself is, so the callback
    // must not reach into the record's contents.
    if (im->parentclass != nullptr && im->deleteparentclass != nullptr) im->deleteparentclass(im->parentclass);
    zu_mem_dealloc(im);
}

zu_tbitmap *zu_importer3d_loadbitmap(const char *path)
{
    if (path == nullptr) return nullptr;
    zu_tbitmap *bitmap = zu_bitmap_loadall(path);
    if (bitmap != nullptr) return bitmap;
    // A texture named with the authoring machine's full path: try its bare
    // name in the current directory.
    tstr name, extension;
    zu_str_getfilename(name, path);
    // Starts as an empty string, so the append below reads defined text even if the call writes
    // nothing.
    extension[0] = 0;
    zu_str_getfileextension(extension, path);
    // The name comes without its extension, so the two are joined again: a path ending in
    // "maps/wall.png" is retried as "wall.png".
    zu_str_appendchar(name, '.');
    zu_str_append(name, extension);
    return zu_bitmap_loadall(name);
}

// The accessors from here on accept a null owner: counts answer 0 and cells answer null, so a
// caller can loop over either without a test of its own.
int zu_importer3d_getnbmaterial(zu_timporter3d *im) { return im == nullptr ? 0 : count(im->material); }
timporter3dmaterial *zu_importer3d_getmaterial(zu_timporter3d *im, int index)
{
    return im == nullptr ? nullptr : cellat<timporter3dmaterial>(im->material, index);
}
int zu_importer3d_getnbobj(zu_timporter3d *im) { return im == nullptr ? 0 : count(im->obj); }
timporter3dobj *zu_importer3d_getobj(zu_timporter3d *im, int index)
{
    return im == nullptr ? nullptr : cellat<timporter3dobj>(im->obj, index);
}
int zu_importer3d_getnblight(zu_timporter3d *im) { return im == nullptr ? 0 : count(im->light); }
timporter3dlight *zu_importer3d_getlight(zu_timporter3d *im, int index)
{
    return im == nullptr ? nullptr : cellat<timporter3dlight>(im->light, index);
}
int zu_importer3d_getnbcamera(zu_timporter3d *im) { return im == nullptr ? 0 : count(im->camera); }
timporter3dcamera *zu_importer3d_getcamera(zu_timporter3d *im, int index)
{
    return im == nullptr ? nullptr : cellat<timporter3dcamera>(im->camera, index);
}
int zu_importer3d_getnbmergescene(zu_timporter3d *im) { return im == nullptr ? 0 : count(im->mergescene); }
// The cell holds a pointer, so it is read once more, after the null test for an index outside the
// list. The scene stays owned by the record, which frees it.
zu_tscn3d *zu_importer3d_getmergescene(zu_timporter3d *im, int index)
{
    zu_tscn3d **cell = im == nullptr ? nullptr : cellat<zu_tscn3d *>(im->mergescene, index);
    return cell == nullptr ? nullptr : *cell;
}
int zu_importer3d_objgetnbvertex(timporter3dobj *o) { return o == nullptr ? 0 : count(o->vertex); }
timporter3dvertex *zu_importer3d_objgetvertex(timporter3dobj *o, int index)
{
    return o == nullptr ? nullptr : cellat<timporter3dvertex>(o->vertex, index);
}
int zu_importer3d_objgetnbface(timporter3dobj *o) { return o == nullptr ? 0 : count(o->face); }
// The face's render and texture texts point into the record, so they must not be used once the
// record is freed.
timporter3dface *zu_importer3d_objgetface(timporter3dobj *o, int index)
{
    return o == nullptr ? nullptr : cellat<timporter3dface>(o->face, index);
}
int zu_importer3d_objgetnbanimkey(timporter3dobj *o) { return o == nullptr ? 0 : count(o->animkey); }
timporter3danimkey *zu_importer3d_objgetanimkey(timporter3dobj *o, int index)
{
    return o == nullptr ? nullptr : cellat<timporter3danimkey>(o->animkey, index);
}
// A vertex without weights has a null list, which counts as 0.
int zu_importer3d_vertexgetnbweight(timporter3dvertex *v) { return v == nullptr ? 0 : count(v->weight); }
timporter3dweight *zu_importer3d_vertexgetweight(timporter3dvertex *v, int index)
{
    return v == nullptr ? nullptr : cellat<timporter3dweight>(v->weight, index);
}
