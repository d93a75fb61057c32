// Velkoran Zu scene import: scene settings, camera keys, materials,
// objects, vertices, faces and lights.
#include "zu_importer3d.h"

#include <cstdint>
#include <cstring>

#include "zu_eng3d.h"
#include "zu_field.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_xarray.h"

namespace {

// Brings a colour or alpha value into 0 to 255 rather than rejecting it: -5 is stored as 0, 300 as
// 255.
int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// A new zero-filled cell at the end of a list. A full fast array grows by
// at most 32 spare cells at a time, which makes a list of a million faces
// copy itself tens of thousands of times: a full list doubles its
// capacity first.
template <typename T> T *append(zu_txarray *list)
{
    // The count is read before the insertion, so it is also the index the new cell will get.
    int n = list->nbused;
    // Below 64 cells the list's own growth is left to do the work, and above INT32_MAX / 2 the
    // product 2 * n would overflow an int. A list full at 64 cells reserves 128, so the next 64
    // appends copy nothing.
    if (list->type == zu_xarray_typefastarray && n == list->nbcell && n >= 64 && n <= INT32_MAX / 2)
        zu_xarray_reserve(list, 2 * n);
    T *cell = static_cast<T *>(zu_xarray_insertcellend(list));
    // A fast array clears its inserted cells already.
    if (cell != nullptr && list->type != zu_xarray_typefastarray) memset(static_cast<void *>(cell), 0, sizeof(T));
    // The pointer leads into the list's own storage, so it must not be kept across a later append
    // to the same list, which may move the cells.
    return cell;
}

// Null for an empty list, which is how the calls below become no-ops when there is nothing to act
// on. T must be the type the list was made for, since the fast path steps through the storage by
// sizeof(T).
template <typename T> T *last(zu_txarray *list)
{
    // Every face line asks for the last face of the last object: the lists
    // are fast arrays, read here without a call.
    if (list != nullptr && list->type == zu_xarray_typefastarray)
        return list->nbused == 0 ? nullptr : zu_ptr<T>(list->pointer) + (list->nbused - 1);
    int n = zu_xarray_getnbcell(list);
    return n == 0 ? nullptr : static_cast<T *>(zu_xarray_getcell(list, n - 1, 0));
}

// The import is written as a stream: a material call carries no index or name and applies to the
// material inserted last. Its settings must therefore come before the next material is inserted.
timporter3dmaterial *lastmaterial(zu_timporter3d *im)
{
    return im == nullptr ? nullptr : last<timporter3dmaterial>(im->material);
}

// The same rule for objects: vertices, faces, keys and object settings go to the object inserted
// last, and are ignored before the first one.
timporter3dobj *lastobj(zu_timporter3d *im) { return im == nullptr ? nullptr : last<timporter3dobj>(im->obj); }

// Looks only in the last object. Right after a new object is inserted there is no current face, so
// face calls do nothing until it gets one; they never reach back to a face of the object before
// it.
timporter3dface *lastface(zu_timporter3d *im)
{
    timporter3dobj *o = lastobj(im);
    return o == nullptr ? nullptr : last<timporter3dface>(o->face);
}

// Text before the first "_", or -1 when there is none.
int underscore(const char *text) { return zu_str_find(text, "_"); }

// Short or long render name; the part before "_" as a short name, cut in
// the caller's text; otherwise plain flat ("f").
// The answer depends on the text alone, and readers give the same render
// name face after face: the last text, its mode and where it was cut are
// kept.
struct trenderlast {
    // Holds the text as the caller gave it, copied before the cut, so that the next identical text
    // compares equal.
    tstr text;
    // A mode of -1 means nothing is kept. A cut of -1 means the kept text was resolved without
    // being shortened.
    int mode = -1, cut = -1;
};
// One per thread, so imports running on different threads do not overwrite each other's kept
// answer and need no lock.
thread_local trenderlast lastrender;

// Gives a mode that is never negative, so callers index zu_render_modeshortname with it unchecked.
// The text must be writable, because it may be shortened in place.
int resolverender(char *render)
{
    trenderlast &last = lastrender;
    // A hit must leave the caller's text as a full lookup would, so the cut is made again on this
    // buffer. For "f_wall" cut at 1, every later "f_wall" also comes back as "f".
    if (last.mode >= 0 && strcmp(last.text, render) == 0) {
        if (last.cut >= 0) render[last.cut] = 0;
        return last.mode;
    }
    // A text too long to keep is not kept: another one could match it.
    bool keep = strnlen(render, ZU_STRSIZE) < ZU_STRSIZE;
    // The kept entry is invalid from here until the mode is stored on the last lines. A text that
    // is too long leaves it invalid, and the next call does a full lookup.
    last.mode = -1;
    if (keep) zu_str_copy(last.text, render);
    last.cut = -1;
    int mode = zu_render_getmodefromshortname(render);
    if (mode < 0) mode = zu_render_getmodefromname(render);
    // Tried only after the whole text failed both as a short and as a long name, so a known name
    // that itself contains "_" is not cut.
    if (mode < 0 && underscore(render) >= 0) {
        // The position has to be taken before the zero is written, as the "_" is gone from the
        // text afterwards.
        last.cut = underscore(render);
        render[last.cut] = 0;
        mode = zu_render_getmodefromshortname(render);
    }
    // The fallback is kept like any other answer, so a repeated unknown name costs one comparison
    // instead of up to three lookups.
    mode = mode < 0 ? ZU_RENDER_FLAT : mode;
    if (keep) last.mode = mode;
    return mode;
}

// A face texture's bare name and extension, the last one kept likewise.
struct tmaplast {
    // The key is the full path as given and the value is the name built from it; both are
    // rewritten together.
    tstr mapname, bare;
    // False until a first name has been built, so the initial contents of the two texts are never
    // compared.
    bool known = false;
};
thread_local tmaplast lastmap;

// The result lives in the thread's kept entry and is overwritten by the next different name, so a
// caller that needs it longer must copy it. The face channel call does so at once through
// facetext.
const char *barename(const char *mapname)
{
    tmaplast &last = lastmap;
    if (last.known && strcmp(last.mapname, mapname) == 0) return last.bare;
    // Dropped before the texts are rewritten and set again only for a name that fits whole,
    // because a shortened key could match another path.
    last.known = false;
    // The authoring machine's folders mean nothing here. The extension is
    // looked for in the file part only.
    tstr file, extension;
    zu_str_getfilename(last.bare, mapname);
    zu_str_getfiledirectory(file, mapname);
    extension[0] = 0;
    // The directory's length is used as an offset into the full path, so a dot in a folder name,
    // as in "maps.old/wall", is not taken for the start of an extension.
    zu_str_getfileextension(extension, mapname + zu_str_getsize(file));
    // The file name comes without its extension, so the dot and the extension are put back. The
    // dot is added even when the extension is empty.
    zu_str_appendchar(last.bare, '.');
    zu_str_append(last.bare, extension);
    zu_str_copy(last.mapname, mapname);
    last.known = strnlen(mapname, ZU_STRSIZE) < ZU_STRSIZE;
    return last.bare;
}

// Materials also look at their own name on channel 0, and never change
// the caller's text.
int resolvematerialrender(const char *render, const char *materialname, int channel)
{
    // The channel's own render text goes first: short name, long name, then the part before "_" as
    // a short name. The material's name counts only if all three fail.
    int mode = zu_render_getmodefromshortname(render);
    if (mode < 0) mode = zu_render_getmodefromname(render);
    tstr prefix;
    if (mode < 0 && underscore(render) >= 0) {
        // The cut is made in a local copy, which is what lets both texts be const here, unlike in
        // resolverender.
        zu_str_copy(prefix, render);
        prefix[underscore(prefix)] = 0;
        mode = zu_render_getmodefromshortname(prefix);
    }
    // Only the first channel takes its mode from the material's name. An unknown render text on
    // channel 1 or later goes straight to flat.
    if (mode < 0 && channel == 0) {
        // The whole material name is tried as a long name only; just its part before "_" is tried
        // as a short name.
        mode = zu_render_getmodefromname(materialname);
        if (mode < 0 && underscore(materialname) >= 0) {
            zu_str_copy(prefix, materialname);
            prefix[underscore(prefix)] = 0;
            mode = zu_render_getmodefromshortname(prefix);
        }
    }
    return mode < 0 ? ZU_RENDER_FLAT : mode;
}

// The copy is a separate allocation of strlen + 1 bytes, the extra one being the terminator, and
// belongs to whoever receives it.
char *allocstring(const char *text)
{
    int n = (int)strlen(text);
    auto *s = static_cast<char *>(zu_mem_alloc(n + 1));
    memcpy(s, text, (size_t)n + 1);
    return s;
}

// The record's copy of a face channel text, made on its first use. The
// latest texts are looked at first; a file of very many different texts
// is not searched whole, and keeps a copy per use beyond that reach.
char *facetext(zu_timporter3d *im, const char *text)
{
    // Bounds the cost per call: with 100 texts kept, indexes 99 down to 36 are compared, which is
    // 64 of them.
    const int reach = 64;
    zu_txarray *list = im->facetext;
    int n = zu_xarray_getnbcell(list);
    for (int i = n - 1; i >= 0 && i >= n - reach; i--) {
        // The list's cells are pointers, so a cell's address is read through once more to get the
        // text. The texts themselves stay in place when the list grows, so faces can hold these
        // pointers.
        char *kept = *static_cast<char **>(zu_xarray_getcell(list, i, 0));
        // The first characters are compared before calling strcmp, which drops most differing
        // texts cheaply. An empty text works too, as its first character is the terminator.
        if (kept[0] == text[0] && strcmp(kept, text) == 0) return kept;
    }
    char *copy = allocstring(text);
    *append<char *>(list) = copy;
    return copy;
}

// Adds one weight to a vertex and marks its object as weighted. Weights accumulate: a second call
// for the same vertex adds an entry and replaces nothing.
void appendweight(timporter3dobj *o, timporter3dvertex *v, int weight, const char *objname)
{
    o->flags |= ZU_IMPORTER3D_OBJWEIGHTED;
    // The list is made on the first weight, so vertices without weights carry only a null pointer.
    if (v->weight == nullptr) v->weight = zu_xarray_newfastarray((int)sizeof(timporter3dweight));
    auto *w = append<timporter3dweight>(v->weight);
    if (objname != nullptr) {
        // strncpy writes no terminator when the name fills the space, so the last byte is set by
        // hand. A null name leaves the text empty, as the cell came zero-filled.
        strncpy(w->objname, objname, ZU_IMPORTER3D_BONENAMESIZE - 1);
        w->objname[ZU_IMPORTER3D_BONENAMESIZE - 1] = 0;
    }
    // The zero from the cleared cell would read as a valid first index; -1 marks that only the
    // name is known so far.
    w->objindex = -1;
    w->weight = weight;
}

// First material of that name, case ignored; it is marked used. Materials
// are only appended and never renamed, so a name found once keeps its
// first match.
int findmaterial(zu_timporter3d *im, const char *name)
{
    // Runs of faces tend to name the same material, so the last hit is checked before the list is
    // searched. The comparison ignores case like the search, so both ways give the same index.
    if (im->lastmaterialfound > 0 && zu_str_cmpcase(im->lastmaterial, name) == 0) {
        int i = im->lastmaterialfound - 1;
        static_cast<timporter3dmaterial *>(zu_xarray_getcell(im->material, i, 0))->used = 1;
        return i;
    }
    for (int i = 0, n = zu_xarray_getnbcell(im->material); i < n; i++) {
        auto *m = static_cast<timporter3dmaterial *>(zu_xarray_getcell(im->material, i, 0));
        if (zu_str_cmpcase(m->name, name) == 0) {
            m->used = 1;
            zu_str_copy(im->lastmaterial, name);
            // Stored as index + 1, so that 0 can mean that no name has been found yet: a hit on
            // material 4 stores 5, and the shortcut above subtracts the 1 again.
            im->lastmaterialfound = i + 1;
            return i;
        }
    }
    // An unknown name yields index 0, the same value as a match on the first material, but marks
    // no material as used and leaves the remembered name alone.
    return 0;
}

// Stores the vertex indexes unchecked. Its callers answer for them: one has just appended the
// three vertices, the other has tested each index against the vertex count.
timporter3dface *appendface(zu_timporter3d *im, timporter3dobj *o, int i0, int i1, int i2, const char *material)
{
    auto *f = append<timporter3dface>(o->face);
    f->point[0].vertex = i0;
    f->point[1].vertex = i1;
    f->point[2].vertex = i2;
    // The rest of the face stays zero from append, including its channel count, so the first
    // channel inserted later becomes channel 0.
    f->smoothinggroup = 1;
    f->material = findmaterial(im, material);
    return f;
}

// Turns a null text into an empty one, so name setters accept null and clear the field with it.
void copytext(char *dst, const char *src) { zu_str_copy(dst, src == nullptr ? "" : src); }

} // namespace

// ---- Scene settings and camera keys ----

void zu_importer3d_scenesettargetfile(zu_timporter3d *im, const char *filename)
{
    if (im != nullptr) copytext(im->targetfile, filename);
}

void zu_importer3d_scenesettargetworld3dfile(zu_timporter3d *im, const char *filename)
{
    if (im != nullptr) copytext(im->targetworld3dfile, filename);
}

// The record takes over the field, so the caller must not free it afterwards. Passing null frees
// the current field and leaves the scene without one.
void zu_importer3d_scenesetfield(zu_timporter3d *im, zu_tfield *field)
{
    // The same field given twice must stop here: going on would free it and then store the freed
    // pointer.
    if (im == nullptr || field == im->scenefield) return;
    // The record owns its scene field: the one replaced would be lost.
    if (im->scenefield != nullptr) zu_field_free(im->scenefield);
    im->scenefield = field;
}

// Generates one setter per scene option. The value is stored exactly as given, without a range
// check, and a null record is ignored.
#define ZU_IMPORTER3D_SETTER(op, fieldname)                                                                            \
    void zu_importer3d_##op(zu_timporter3d *im, int value)                                                             \
    {                                                                                                                  \
        if (im != nullptr) im->fieldname = value;                                                                      \
    }

ZU_IMPORTER3D_SETTER(scenesetoptimizationlevel, optimizationlevel)
ZU_IMPORTER3D_SETTER(scenesetwelding, welding)
ZU_IMPORTER3D_SETTER(scenesetngonify, ngonify)
ZU_IMPORTER3D_SETTER(scenesetoctree, octree)
ZU_IMPORTER3D_SETTER(scenesetweldingsize, weldingsize)
ZU_IMPORTER3D_SETTER(scenesetxyzcenter, xyzcenter)
ZU_IMPORTER3D_SETTER(scenesetycenter, ycenter)
ZU_IMPORTER3D_SETTER(scenesetpivotcenter, pivotcenter)
ZU_IMPORTER3D_SETTER(scenesettexturecompression, texturecompression)
ZU_IMPORTER3D_SETTER(scenesetlightraytracing, lightraytracing)
ZU_IMPORTER3D_SETTER(scenesetlightradiosity, lightradiosity)
ZU_IMPORTER3D_SETTER(scenesetfastradiosity, fastradiosity)
ZU_IMPORTER3D_SETTER(scenesetscale, scale)
ZU_IMPORTER3D_SETTER(scenesetradiosityiteration, radiosityiteration)
ZU_IMPORTER3D_SETTER(scenesetradiosityradius, radiosityradius)
ZU_IMPORTER3D_SETTER(scenesetradiosityattenuation, radiosityattenuation)
ZU_IMPORTER3D_SETTER(scenesetcameraspeed, cameraspeed)
ZU_IMPORTER3D_SETTER(scenesetquaternspeed, quaternspeed)
ZU_IMPORTER3D_SETTER(scenesetmorphspeed, morphspeed)
ZU_IMPORTER3D_SETTER(scenesetreleaselight, releaselight)
ZU_IMPORTER3D_SETTER(scenesetsmoothlight, smoothlight)
ZU_IMPORTER3D_SETTER(scenesetforcenormal, forcenormal)
ZU_IMPORTER3D_SETTER(scenesetpreserveemptyobject, preserveemptyobject)
ZU_IMPORTER3D_SETTER(scenesetreleasefirstframe, releasefirstframe)
ZU_IMPORTER3D_SETTER(scenesethierarchisedanimation, hierarchisedanimation)

void zu_importer3d_scenesetambientlight(zu_timporter3d *im, int red, int green, int blue)
{
    if (im == nullptr) return;
    // The channels are clamped one by one, so an overbright 300, 200, 100 becomes 255, 200, 100
    // and its hue shifts; nothing is scaled.
    im->ambientred = clamp255(red);
    im->ambientgreen = clamp255(green);
    im->ambientblue = clamp255(blue);
}

void zu_importer3d_scenesetcrunch(zu_timporter3d *im, int crunch)
{
    // The pack level is held to 0 to 5: 9 is stored as 5 and -1 as 0.
    if (im != nullptr) im->packlevel = crunch < 0 ? 0 : crunch > 5 ? 5 : crunch;
}

void zu_importer3d_scenemergescene(zu_timporter3d *im, zu_tscn3d *scene)
{
    // A null scene is turned away here so that the merge list holds no null entries. The list
    // receives the pointer itself; the scene's contents are not copied.
    if (im == nullptr || scene == nullptr) return;
    *static_cast<zu_tscn3d **>(zu_xarray_insertcellend(im->mergescene)) = scene;
}

void zu_importer3d_sceneinsertcameraangle(zu_timporter3d *im, float posx, float posy, float posz, int angx, int angy,
                                          int angz)
{
    if (im == nullptr) return;
    // The other two camera calls convert their input and end here, so every camera key has one
    // form, position and three angles, in the order of the calls.
    auto *c = append<timporter3dcamera>(im->camera);
    c->posx = posx;
    c->posy = posy;
    c->posz = posz;
    c->angx = (float)angx;
    c->angy = (float)angy;
    c->angz = (float)angz;
}

void zu_importer3d_sceneinsertcameratarget(zu_timporter3d *im, float posx, float posy, float posz, float targetposx,
                                           float targetposy, float targetposz, int angz)
{
    if (im == nullptr) return;
    int32_t ax = 0, ay = 0;
    // Position and target fix only the x and y angles. The turn about the line of sight cannot be
    // derived from two points, so angz is passed on from the caller.
    zu_eng3d_vectortoangle(posx, posy, posz, targetposx, targetposy, targetposz, &ax, &ay);
    zu_importer3d_sceneinsertcameraangle(im, posx, posy, posz, ax, ay, angz);
}

void zu_importer3d_sceneinsertcameraquatern(zu_timporter3d *im, float posx, float posy, float posz, float angx,
                                            float angy, float angz, float angw)
{
    if (im == nullptr) return;
    // The matrix and quaternion are scratch objects for the conversion. The key receives plain
    // numbers, so both are freed before returning.
    zu_teng3dmatrix *m = zu_eng3d_newmatrix();
    zu_teng3dquatern *q = zu_eng3d_quaternnew();
    zu_eng3d_quaternsetang(q, angx, angy, angz, angw);
    zu_eng3d_quaterntomatrix(q, m);
    int32_t ax = 0, ay = 0, az = 0;
    // Angles come out as whole numbers, so the finer part of the quaternion's rotation is not kept
    // in the camera key.
    zu_eng3d_matrixtoanglexzy(m, &ax, &ay, &az);
    zu_importer3d_sceneinsertcameraangle(im, posx, posy, posz, ax, ay, az);
    zu_eng3d_quaternfree(q);
    zu_eng3d_freematrix(m);
}

// ---- Materials ----

void zu_importer3d_materialinsert(zu_timporter3d *im, const char *name)
{
    if (im == nullptr) return;
    auto *m = append<timporter3dmaterial>(im->material);
    copytext(m->name, name);
    // The cell comes zero-filled, so only the settings that do not start at zero are written.
    // Material setters called afterwards override them.
    m->effectchannel = 3;
    m->smoothinggroup = 1;
    m->mipmap = 1;
    m->filtering = 1;
    m->compression = 1;
}

void zu_importer3d_materialinsertchannel(zu_timporter3d *im, zu_tbitmap *bitmap, const char *mapname,
                                         const char *render, int alpha, int red, int green, int blue)
{
    timporter3dmaterial *m = lastmaterial(im);
    // Channels beyond ZU_IMPORTER3D_NBCHANNEL are dropped without an error, which also keeps the
    // writes below inside the material's fixed arrays.
    if (m == nullptr || m->nbchannel >= ZU_IMPORTER3D_NBCHANNEL) return;
    int c = m->nbchannel;
    // Only the pointer is stored, and it may be null when the channel is described by its map name
    // alone.
    m->channelbitmap[c] = bitmap;
    copytext(m->channeltexture[c], mapname);
    // Needs the name given at insertion, because channel 0 can take its mode from it.
    int mode = resolvematerialrender(render == nullptr ? "" : render, m->name, c);
    // Whichever form the caller used, the short name of the resolved mode is stored, so a short
    // name, a long name and an unknown one all end up in the same notation.
    zu_str_copy(m->channelrender[c], zu_render_modeshortname[mode]);
    m->channelalpha[c] = clamp255(alpha);
    m->channelred[c] = clamp255(red);
    m->channelgreen[c] = clamp255(green);
    m->channelblue[c] = clamp255(blue);
    // Counted last: until then the old count serves as the index of the channel being filled.
    m->nbchannel++;
}

// Keeps the parent as a name and does not look it up here, so the parent may be inserted later.
void zu_importer3d_materialsetparent(zu_timporter3d *im, const char *parentname)
{
    timporter3dmaterial *m = lastmaterial(im);
    if (m != nullptr) copytext(m->parentname, parentname);
}

// Generates setters that act on the last material. Called before any material exists they do
// nothing; otherwise the value is stored unchecked over the default from the insertion.
#define ZU_IMPORTER3D_MATERIALSETTER(op, fieldname)                                                                    \
    void zu_importer3d_##op(zu_timporter3d *im, int value)                                                             \
    {                                                                                                                  \
        timporter3dmaterial *m = lastmaterial(im);                                                                     \
        if (m != nullptr) m->fieldname = value;                                                                        \
    }

ZU_IMPORTER3D_MATERIALSETTER(materialsetcollisionid, collisionid)
ZU_IMPORTER3D_MATERIALSETTER(materialsethidden, hidden)
ZU_IMPORTER3D_MATERIALSETTER(materialsetlod, lod)
ZU_IMPORTER3D_MATERIALSETTER(materialsetzlimit, zlimit)
ZU_IMPORTER3D_MATERIALSETTER(materialsettwosided, twosided)
ZU_IMPORTER3D_MATERIALSETTER(materialseteffectchannel, effectchannel)
ZU_IMPORTER3D_MATERIALSETTER(materialsetsmoothinggroup, smoothinggroup)
ZU_IMPORTER3D_MATERIALSETTER(materialsetsmoothlight, smoothlight)
ZU_IMPORTER3D_MATERIALSETTER(materialsetsimplelight, simplelight)
ZU_IMPORTER3D_MATERIALSETTER(materialsetsprite, sprite)
ZU_IMPORTER3D_MATERIALSETTER(materialsetfacemap, facemap)
ZU_IMPORTER3D_MATERIALSETTER(materialsetcubemap, cubemap)
ZU_IMPORTER3D_MATERIALSETTER(materialsetspheremap, spheremap)
ZU_IMPORTER3D_MATERIALSETTER(materialsetforcenormal, forcenormal)
ZU_IMPORTER3D_MATERIALSETTER(materialsetenvlight, envlight)
ZU_IMPORTER3D_MATERIALSETTER(materialsetenvmap, envmap)
ZU_IMPORTER3D_MATERIALSETTER(materialsetrefmap, refmap)
ZU_IMPORTER3D_MATERIALSETTER(materialsetabsmap, absmap)
ZU_IMPORTER3D_MATERIALSETTER(materialsetmipmap, mipmap)
ZU_IMPORTER3D_MATERIALSETTER(materialsetfiltering, filtering)
ZU_IMPORTER3D_MATERIALSETTER(materialsetcompression, compression)
ZU_IMPORTER3D_MATERIALSETTER(materialsetdynamic, dynamic)

// Each type sets only its own flag; the four share speed and sizes.
#define ZU_IMPORTER3D_ANIMSETTER(op, flagname)                                                                         \
    void zu_importer3d_##op(zu_timporter3d *im, int animspeed, int sizex, int sizey)                                   \
    {                                                                                                                  \
        timporter3dmaterial *m = lastmaterial(im);                                                                     \
        if (m == nullptr) return;                                                                                      \
        m->flagname = 1;                                                                                               \
        m->animspeed = animspeed;                                                                                      \
        m->animsizex = sizex;                                                                                          \
        m->animsizey = sizey;                                                                                          \
    }

ZU_IMPORTER3D_ANIMSETTER(materialsetanimblock, animblock)
ZU_IMPORTER3D_ANIMSETTER(materialsetanimscroll, animscroll)
ZU_IMPORTER3D_ANIMSETTER(materialsetanimwave, animwave)
ZU_IMPORTER3D_ANIMSETTER(materialsetanimtexture, animtexture)

// ---- Objects and animation keys ----

void zu_importer3d_objinsert(zu_timporter3d *im, const char *name, float posx, float posy, float posz)
{
    if (im == nullptr) return;
    auto *o = append<timporter3dobj>(im->obj);
    copytext(o->name, name);
    o->posx = posx;
    o->posy = posy;
    o->posz = posz;
    // The three lists are made together with the object, so later calls can append to them without
    // testing for null. Each is created with the size of the record that append is later told to
    // place in it.
    o->vertex = zu_xarray_newfastarray((int)sizeof(timporter3dvertex));
    o->face = zu_xarray_newfastarray((int)sizeof(timporter3dface));
    o->animkey = zu_xarray_newfastarray((int)sizeof(timporter3danimkey));
}

void zu_importer3d_objinsertchannel(zu_timporter3d *im, const char *mapname, char *render, int alpha, int red,
                                    int green, int blue)
{
    timporter3dobj *o = lastobj(im);
    if (o == nullptr || o->nbchannel >= ZU_IMPORTER3D_NBCHANNEL) return;
    int c = o->nbchannel;
    // The map name is kept with its folders here, while a face channel keeps only the bare file
    // name. A null or empty name leaves the zero-filled text as it is.
    if (mapname != nullptr && mapname[0] != 0) zu_str_copy(o->channeltexture[c], mapname);
    // An empty writable text stands in for a null render name, since resolverender takes a text it
    // may cut.
    tstr none = "";
    // This can shorten the caller's render text at its "_". A caller that needs the full text
    // afterwards must pass a copy.
    int mode = resolverender(render == nullptr ? none : render);
    zu_str_copy(o->channelrender[c], zu_render_modeshortname[mode]);
    o->channelalpha[c] = clamp255(alpha);
    o->channelred[c] = clamp255(red);
    o->channelgreen[c] = clamp255(green);
    o->channelblue[c] = clamp255(blue);
    o->nbchannel++;
}

void zu_importer3d_objsetparent(zu_timporter3d *im, const char *parentname)
{
    timporter3dobj *o = lastobj(im);
    if (o != nullptr) copytext(o->parentname, parentname);
}

// The object counterpart of the material setters: it acts on the last object, ignores the call
// when there is none and stores the value unchecked.
#define ZU_IMPORTER3D_OBJSETTER(op, fieldname)                                                                         \
    void zu_importer3d_##op(zu_timporter3d *im, int value)                                                             \
    {                                                                                                                  \
        timporter3dobj *o = lastobj(im);                                                                               \
        if (o != nullptr) o->fieldname = value;                                                                        \
    }

ZU_IMPORTER3D_OBJSETTER(objsetcollisionid, collisionid)
ZU_IMPORTER3D_OBJSETTER(objsetempty, empty)
ZU_IMPORTER3D_OBJSETTER(objsethidden, hidden)
ZU_IMPORTER3D_OBJSETTER(objsetlod, lod)
ZU_IMPORTER3D_OBJSETTER(objsetzlimit, zlimit)
ZU_IMPORTER3D_OBJSETTER(objsetexplode, explode)
ZU_IMPORTER3D_OBJSETTER(objsettwosided, twosided)
ZU_IMPORTER3D_OBJSETTER(objseteffectchannel, effectchannel)
ZU_IMPORTER3D_OBJSETTER(objsetsmoothlight, smoothlight)
ZU_IMPORTER3D_OBJSETTER(objsetsimplelight, simplelight)
ZU_IMPORTER3D_OBJSETTER(objsetsprite, sprite)
ZU_IMPORTER3D_OBJSETTER(objsetfacemap, facemap)
ZU_IMPORTER3D_OBJSETTER(objsetcubemap, cubemap)
ZU_IMPORTER3D_OBJSETTER(objsetspheremap, spheremap)
ZU_IMPORTER3D_OBJSETTER(objsetforcenormal, forcenormal)
ZU_IMPORTER3D_OBJSETTER(objsetenvlight, envlight)
ZU_IMPORTER3D_OBJSETTER(objsetenvmap, envmap)
ZU_IMPORTER3D_OBJSETTER(objsetrefmap, refmap)
ZU_IMPORTER3D_OBJSETTER(objsetabsmap, absmap)

void zu_importer3d_objinsertanimquatern(zu_timporter3d *im, float posx, float posy, float posz, float angx, float angy,
                                        float angz, float angw)
{
    timporter3dobj *o = lastobj(im);
    if (o == nullptr) return;
    // Matrix and angle keys are converted and then added through this call, so an object's key
    // list holds quaternions only, in the order of the calls.
    auto *k = append<timporter3danimkey>(o->animkey);
    k->posx = posx;
    k->posy = posy;
    k->posz = posz;
    k->angx = angx;
    k->angy = angy;
    k->angz = angz;
    k->angw = angw;
}

void zu_importer3d_objinsertanimmatrix(zu_timporter3d *im, float posx, float posy, float posz, float ma, float mb,
                                       float mc, float md, float mee, float mf, float mg, float mh, float mi)
{
    // Tested before the scratch objects are made, so a call without an object allocates nothing.
    if (lastobj(im) == nullptr) return;
    zu_teng3dmatrix *m = zu_eng3d_newmatrix();
    zu_teng3dquatern *q = zu_eng3d_quaternnew();
    // The order of the arguments is the order of the matrix cells: ma goes to cell 0 and mi to
    // cell 8.
    const float cells[9] = {ma, mb, mc, md, mee, mf, mg, mh, mi};
    for (int i = 0; i < 9; i++)
        zu_eng3d_matrixsetcell(m, i, cells[i]);
    zu_eng3d_matrixtoquatern(m, q);
    float x = 0, y = 0, z = 0, w = 0;
    zu_eng3d_quaterngetang(q, &x, &y, &z, &w);
    zu_importer3d_objinsertanimquatern(im, posx, posy, posz, x, y, z, w);
    zu_eng3d_quaternfree(q);
    zu_eng3d_freematrix(m);
}

void zu_importer3d_objinsertanimangle(zu_timporter3d *im, float posx, float posy, float posz, int angx, int angy,
                                      int angz)
{
    if (lastobj(im) == nullptr) return;
    // Goes straight from angles to a quaternion, so this path needs no matrix. The scratch
    // quaternion is freed once its four numbers are in the key.
    zu_teng3dquatern *q = zu_eng3d_quaternnew();
    zu_eng3d_angletoquatern(q, angx, angy, angz);
    float x = 0, y = 0, z = 0, w = 0;
    zu_eng3d_quaterngetang(q, &x, &y, &z, &w);
    zu_importer3d_objinsertanimquatern(im, posx, posy, posz, x, y, z, w);
    zu_eng3d_quaternfree(q);
}

// ---- Vertices, weights, faces and lights ----

void zu_importer3d_faceinsertmany(zu_timporter3d *im, int count, zu_timporter3dfacesource source, void *user,
                                  char *render)
{
    timporter3dobj *o = lastobj(im);
    // With no object, no faces to add or no source, the call returns before the source is asked or
    // the render text is cut.
    if (o == nullptr || count < 1 || source == nullptr) return;
    tstr none = "";
    // Every face takes the same render text, resolved (and the caller's
    // text cut) once, for the first face.
    char *rendertext = nullptr;
    // Each cell is written whole from a record cleared once, so the lists'
    // new cells are not cleared first: a large import would otherwise
    // write every face twice.
    timporter3dface proto;
    timporter3dvertex plain;
    memset(static_cast<void *>(&proto), 0, sizeof proto);
    memset(static_cast<void *>(&plain), 0, sizeof plain);
    proto.smoothinggroup = 1;
    proto.channelalpha[0] = proto.channelred[0] = proto.channelgreen[0] = proto.channelblue[0] = 255;
    // Each face starts with channel 0 filled, so a later faceinsertchannel on the last face writes
    // channel 1.
    proto.nbchannel = 1;
    // Faces mostly name the text of the face before them; the answer
    // depends on the text alone while the materials stay as they are.
    tstr lastname;
    // Says whether lastname holds a usable text. It starts false so that the first face does a
    // real lookup.
    bool known = false;
    int lastfound = 0;
    // Cells are made in a small buffer that the cache holds and copied out
    // a run at a time: the lists' memory is written once, in whole lines,
    // and never read first.
    const int run = 32;
    timporter3dface faces[run];
    timporter3dvertex vertices[3 * run];
    // In blocks whose bytes an int counts: each list grows once a block.
    const int block = (1 << 20);
    // A count of 2,500,000 is handled as 1,048,576, 1,048,576 and 402,848 faces. The first vertex
    // index is read again for each block, because the block before it has lengthened the list.
    for (int done = 0; done < count;) {
        int n = count - done < block ? count - done : block;
        int first = zu_xarray_getnbcell(o->vertex);
        // The sums are tested by subtracting from the limit, so the test itself cannot overflow.
        // On a stop here, the blocks already finished stay in the object.
        if (first > INT32_MAX - 3 * n || zu_xarray_getnbcell(o->face) > INT32_MAX - n) return;
        auto *v = static_cast<timporter3dvertex *>(zu_xarray_insertblockuncleared(o->vertex, first, 3 * n));
        if (v == nullptr) return;
        auto *f =
            static_cast<timporter3dface *>(zu_xarray_insertblockuncleared(o->face, zu_xarray_getnbcell(o->face), n));
        if (f == nullptr) {
            // The vertices are not given without their faces.
            zu_xarray_deleteblock(o->vertex, first, 3 * n);
            return;
        }
        // Done after the first block has its room, so a call that fails at once neither cuts the
        // caller's text nor adds a text to the record.
        if (rendertext == nullptr) {
            rendertext = facetext(im, zu_render_modeshortname[resolverender(render == nullptr ? none : render)]);
            proto.channelrender[0] = rendertext;
            // Only the corners, coordinates and material differ from face
            // to face: the rest of the buffer holds the prepared record
            // throughout.
            for (int j = 0; j < run; j++) {
                memcpy(static_cast<void *>(&faces[j]), &proto, sizeof proto);
                for (int c = 0; c < 3; c++)
                    memcpy(static_cast<void *>(&vertices[3 * j + c]), &plain, sizeof plain);
            }
        }
        for (int i = 0; i < n; i += run) {
            // The last run may be short: a block of 70 faces is copied as 32, 32 and 6.
            int m = n - i < run ? n - i : run;
            for (int j = 0; j < m; j++) {
                // Reset for each face, so anything the source leaves unwritten reads as zero or as
                // an empty material name, and nothing carries over from the face before.
                float corner[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0}, uv[6] = {0, 0, 0, 0, 0, 0};
                const char *material = "";
                // The source is asked for faces 0 to count - 1 in order, across runs and blocks.
                // It must not add vertices or faces to this object, because v and f point into the
                // lists' storage and cells not yet copied hold no valid data.
                source(user, done + i + j, corner, uv, &material);
                if (material == nullptr) material = "";
                // This comparison is exact while findmaterial ignores case. A name differing only
                // in case therefore costs another lookup but gets the same index.
                if (!known || strcmp(lastname, material) != 0) {
                    lastfound = findmaterial(im, material);
                    // A text too long to keep is looked up each time.
                    known = strnlen(material, ZU_STRSIZE) < ZU_STRSIZE;
                    if (known) zu_str_copy(lastname, material);
                }
                timporter3dface &face = faces[j];
                for (int c = 0; c < 3; c++) {
                    timporter3dvertex &corner3 = vertices[3 * j + c];
                    corner3.x = corner[3 * c];
                    corner3.y = corner[3 * c + 1];
                    corner3.z = corner[3 * c + 2];
                    // Each face owns three consecutive vertices, shared with no other face of this
                    // call. With first = 300, i = 32, j = 1 and c = 2 the index is 300 + 3 * 33 +
                    // 2 = 401.
                    face.point[c].vertex = first + 3 * (i + j) + c;
                    face.point[c].u[0] = uv[2 * c];
                    face.point[c].v[0] = uv[2 * c + 1];
                }
                face.material = lastfound;
            }
            // Only the m records filled in this run are copied. For i = 32 the faces land at f +
            // 32 and their vertices at v + 96, which matches the indexes stored above.
            memcpy(static_cast<void *>(f + i), faces, sizeof faces[0] * (size_t)m);
            memcpy(static_cast<void *>(v + 3 * i), vertices, sizeof vertices[0] * 3 * (size_t)m);
        }
        done += n;
    }
}

void zu_importer3d_vertexinsert(zu_timporter3d *im, float posx, float posy, float posz)
{
    timporter3dobj *o = lastobj(im);
    if (o == nullptr) return;
    // The new vertex's index is the count before this call; indexed faces refer to it by that
    // number within the object.
    auto *v = append<timporter3dvertex>(o->vertex);
    v->x = posx;
    v->y = posy;
    v->z = posz;
}

void zu_importer3d_vertexinsertmany(zu_timporter3d *im, int count, const float *xyz)
{
    timporter3dobj *o = lastobj(im);
    // The array must hold 3 * count floats, as x, y, z for each vertex in turn.
    if (o == nullptr || count < 1 || xyz == nullptr) return;
    int first = zu_xarray_getnbcell(o->vertex);
    if (first > INT32_MAX - count) return;
    // Room doubles as it does for single appends.
    zu_txarray *list = o->vertex;
    // Reserves only when the free room is too small, and adds the larger of the present count and
    // the new one. A full list of 100 grows to 200 for 40 new vertices, and to 400 for 300.
    if (list->type == zu_xarray_typefastarray && list->nbcell - first < count && first >= 64 &&
        first <= INT32_MAX / 2 - count)
        zu_xarray_reserve(list, list->nbcell + (first > count ? first : count));
    // Inserted cells come zero-filled, as appended ones do.
    auto *v = static_cast<timporter3dvertex *>(zu_xarray_insertblock(list, first, count));
    if (v == nullptr) return;
    for (int i = 0; i < count; i++, xyz += 3) {
        v[i].x = xyz[0];
        v[i].y = xyz[1];
        v[i].z = xyz[2];
    }
}

void zu_importer3d_vertexweight(zu_timporter3d *im, int weight, const char *objname)
{
    timporter3dobj *o = lastobj(im);
    // The weight goes to the vertex inserted last, so all weights of a vertex must be given before
    // the next vertex is added.
    timporter3dvertex *v = o == nullptr ? nullptr : last<timporter3dvertex>(o->vertex);
    if (v != nullptr) appendweight(o, v, weight, objname);
}

void zu_importer3d_faceinsert(zu_timporter3d *im, float x0, float y0, float z0, float x1, float y1, float z1, float x2,
                              float y2, float z2, const char *material)
{
    timporter3dobj *o = lastobj(im);
    if (o == nullptr) return;
    // Read before the insertions, so the corners are first, first + 1 and first + 2. The vertices
    // are always new, even when equal ones exist already.
    int first = zu_xarray_getnbcell(o->vertex);
    zu_importer3d_vertexinsert(im, x0, y0, z0);
    zu_importer3d_vertexinsert(im, x1, y1, z1);
    zu_importer3d_vertexinsert(im, x2, y2, z2);
    // The object pointer is still good here, because the insertions lengthen the object's vertex
    // list and not the list of objects.
    appendface(im, o, first, first + 1, first + 2, material == nullptr ? "" : material);
}

void zu_importer3d_faceinsertindexed(zu_timporter3d *im, int index0, int index1, int index2, const char *material)
{
    timporter3dobj *o = lastobj(im);
    if (o == nullptr) return;
    int n = zu_xarray_getnbcell(o->vertex);
    auto inside = [n](int i) { return i >= 0 && i < n; };
    // Indexes count within the last object, and its vertices must be inserted before the faces
    // that use them. One index out of range drops the whole face, so no partial face is stored.
    if (!inside(index0) || !inside(index1) || !inside(index2)) return;
    appendface(im, o, index0, index1, index2, material == nullptr ? "" : material);
}

void zu_importer3d_faceweight(zu_timporter3d *im, int weight0, const char *objname0, int weight1, const char *objname1,
                              int weight2, const char *objname2)
{
    timporter3dface *f = lastface(im);
    if (f == nullptr) return;
    // Cannot be null at this point: a last face was found, and it was found through this same
    // object.
    timporter3dobj *o = lastobj(im);
    const int weights[3] = {weight0, weight1, weight2};
    const char *names[3] = {objname0, objname1, objname2};
    for (int c = 0; c < 3; c++) {
        // The weight belongs to the vertex behind the corner. When indexed faces share a vertex,
        // weighting each face adds a further entry to that vertex.
        int index = f->point[c].vertex;
        auto *v = static_cast<timporter3dvertex *>(zu_xarray_getcell(o->vertex, index, 0));
        if (v != nullptr) appendweight(o, v, weights[c], names[c]);
    }
    o->flags |= ZU_IMPORTER3D_OBJWEIGHTED;
}

void zu_importer3d_facesetcolor(zu_timporter3d *im, int red0, int green0, int blue0, int red1, int green1, int blue1,
                                int red2, int green2, int blue2)
{
    timporter3dface *f = lastface(im);
    if (f == nullptr) return;
    const int rgb[3][3] = {{red0, green0, blue0}, {red1, green1, blue1}, {red2, green2, blue2}};
    for (int c = 0; c < 3; c++) {
        // Colours are stored on the face's corners rather than on the vertices, so two faces
        // sharing a vertex can colour it differently.
        f->point[c].red = clamp255(rgb[c][0]);
        f->point[c].green = clamp255(rgb[c][1]);
        f->point[c].blue = clamp255(rgb[c][2]);
    }
}

void zu_importer3d_faceinsertchannel(zu_timporter3d *im, float u0, float v0, float u1, float v1, float u2, float v2,
                                     int alpha, int red, int green, int blue, const char *mapname, char *render)
{
    timporter3dface *f = lastface(im);
    // A face that already has all its channels ignores further ones, which keeps the index c
    // inside the corner and channel arrays.
    if (f == nullptr || f->nbchannel >= ZU_IMPORTER3D_NBCHANNEL) return;
    int c = f->nbchannel;
    f->point[0].u[c] = u0;
    f->point[0].v[c] = v0;
    f->point[1].u[c] = u1;
    f->point[1].v[c] = v1;
    f->point[2].u[c] = u2;
    f->point[2].v[c] = v2;
    f->channelalpha[c] = clamp255(alpha);
    f->channelred[c] = clamp255(red);
    f->channelgreen[c] = clamp255(green);
    f->channelblue[c] = clamp255(blue);
    char none[1] = {0}; // read as an empty name: nothing is cut from it
    // The face holds a pointer to the record's shared text, so faces with the same mode need not
    // carry a copy each. The caller's render text may be cut here.
    f->channelrender[c] = facetext(im, zu_render_modeshortname[resolverender(render == nullptr ? none : render)]);
    // Without a map name the pointer stays null from the cleared cell. With one, the folders are
    // stripped first, so the same file named through different folders shares one text.
    if (mapname != nullptr && mapname[0] != 0) f->channeltexture[c] = facetext(im, barename(mapname));
    f->nbchannel++;
}

void zu_importer3d_facesettwosided(zu_timporter3d *im, int flag)
{
    timporter3dface *f = lastface(im);
    if (f != nullptr) f->twosided = flag;
}

void zu_importer3d_faceseteffectchannel(zu_timporter3d *im, int flag)
{
    timporter3dface *f = lastface(im);
    if (f != nullptr) f->effectchannel = flag;
}

void zu_importer3d_facesetsmoothinggroup(zu_timporter3d *im, int flag)
{
    timporter3dface *f = lastface(im);
    // Replaces the group 1 that each face is given when it is made.
    if (f != nullptr) f->smoothinggroup = flag;
}

void zu_importer3d_lightinsert(zu_timporter3d *im, const char *name, float posx, float posy, float posz, float radius,
                               int red, int green, int blue)
{
    // Written as a negated test so that a radius that is not a number is turned away along with
    // zero and negative ones; radius <= 0 would let it through.
    if (im == nullptr || !(radius > 0.0f)) return;
    auto *l = append<timporter3dlight>(im->light);
    copytext(l->name, name);
    l->posx = posx;
    l->posy = posy;
    l->posz = posz;
    l->radius = radius;
    l->red = clamp255(red);
    l->green = clamp255(green);
    l->blue = clamp255(blue);
}
