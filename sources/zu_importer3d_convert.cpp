// Velkoran Zu scene import: the conversion of a filled importer record into
// an engine scene and, when target files are named, a saved scene and a
// sectored world. Each step prints its progress on the console; the order
// of the steps is what the result depends on, so it is kept as one long
// walk from options to saves.
#include "zu_importer3d.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_field.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_winbox.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

namespace {

using tmaterial = timporter3dmaterial;
using tobj = timporter3dobj;

// List access: the lists are arrays of fixed cells that only grow at their
// end, and a released list reads as empty.
int count(zu_txarray *list) { return list == nullptr ? 0 : zu_xarray_getnbcell(list); }
template <typename T> T *cell(zu_txarray *list, int i) { return static_cast<T *>(zu_xarray_getcell(list, i, 0)); }

// The cells of a list that does not change while it is walked: a fast
// array keeps them in one block, so cell i is found without a call.
template <typename T> class tcells {
  public:
    explicit tcells(zu_txarray *from) : list(from), n(count(from))
    {
        if (from == nullptr || from->type != zu_xarray_typefastarray || n < 1) return;
        T *first = cell<T>(list, 0), *last = cell<T>(list, n - 1);
        if (first != nullptr && last == first + (n - 1)) base = first;
    }
    T *operator[](int i) const
    {
        if (base == nullptr) return cell<T>(list, i);
        return i >= 0 && i < n ? base + i : nullptr;
    }
    // Asks the processor for cell i ahead of its use, when the cells lie in
    // one block; a hint only.
    void prefetch(int i) const
    {
        if (base == nullptr || i < 0 || i >= n) return;
        const char *at = reinterpret_cast<const char *>(base + i);
        for (size_t b = 0; b < sizeof(T); b += 64)
            __builtin_prefetch(at + b);
    }

  private:
    zu_txarray *list;
    int n;
    T *base = nullptr;
};

// Console ------------------------------------------------------------------------

void print(const char *text) { zu_winbox_printconsol(text); }

// A console line drawn at once.
void flash(const char *text)
{
    zu_winbox_printconsol(text);
    zu_winbox_showconsol(-1, -1);
}

void printred(const char *text) { zu_winbox_printcolorconsol(text, zu_bitmap_pixelconvert24to16(255, 0, 0)); }

// A progress window redrawn only when its integer value changes.
struct tprogress {
    zu_twbwindow *window = nullptr;
    const char *label = "";
    int last = -1;

    void open(const char *text)
    {
        window = zu_winbox_installprogress(-1, -1);
        label = text;
        last = -1;
    }
    void step(int64_t i, int64_t n)
    {
        int value = n > 0 ? (int)(i * 256 / n) : 0;
        if (value == last) return;
        last = value;
        zu_winbox_progress(window, label, 0, value);
    }
    void close(const char *text = nullptr)
    {
        zu_winbox_progress(window, text != nullptr ? text : label, 0, 256);
        zu_winbox_uninstallprogress(window);
        window = nullptr;
    }
};

// Names --------------------------------------------------------------------------

// Render mode of a short name, -1 when the name is none of the 26.
int knownrender(const char *name)
{
    if (name == nullptr || name[0] == 0) return -1;
    // Faces name the same render face after face: the last answer is kept
    // (it depends on the text alone).
    struct tlast {
        char text[16];
        int mode;
    };
    static thread_local tlast last = {{0}, -2};
    if (last.mode != -2 && strcmp(last.text, name) == 0) return last.mode;
    int mode = zu_render_getmodefromshortname(name);
    if (strlen(name) < sizeof last.text) {
        strcpy(last.text, name);
        last.mode = mode;
    }
    return mode;
}

bool islight(const char *name) { return strncasecmp(name, "light_", 6) == 0; }

// The scene object of that name, -1 when none.
int objectindex(zu_tscn3d *scene, const char *name)
{
    zu_tobj3d *o = zu_scn3d_getnamedobj3d(scene, name);
    return o == nullptr ? -1 : zu_scn3d_getobj3dindex(scene, o);
}

// A face's texts stay with the record, which frees them.
void releasefacestrings(timporter3dface *f)
{
    for (int ch = 0; ch < 4; ch++) {
        f->channelrender[ch] = nullptr;
        f->channeltexture[ch] = nullptr;
    }
}

// Faces with their strings, vertices with their weight lists: emptied, or
// released with their lists when release is set.
void dropgeometry(tobj *o, bool release)
{
    for (int j = 0; j < count(o->face); j++)
        releasefacestrings(cell<timporter3dface>(o->face, j));
    for (int j = 0; j < count(o->vertex); j++) {
        timporter3dvertex *v = cell<timporter3dvertex>(o->vertex, j);
        if (v->weight != nullptr) zu_xarray_free(v->weight);
        v->weight = nullptr;
    }
    if (release) {
        if (o->face != nullptr) zu_xarray_free(o->face);
        if (o->vertex != nullptr) zu_xarray_free(o->vertex);
        if (o->animkey != nullptr) zu_xarray_free(o->animkey);
        o->face = o->vertex = o->animkey = nullptr;
        return;
    }
    if (o->face != nullptr) zu_xarray_deleteall(o->face);
    if (o->vertex != nullptr) zu_xarray_deleteall(o->vertex);
}

// Textures -----------------------------------------------------------------------

// Pictures inserted by name during one conversion: loading a file again
// would give the same picture, so a name already inserted keeps its scene
// material as long as no other file has replaced that material's picture
// since (the scene replaces a material's picture when a picture of the
// same name is inserted).
struct ttextures {
    std::unordered_map<std::string, int> index; // path -> scene material, -1 not loadable
    std::vector<std::string> last;              // scene material -> path of its picture

    // The scene material of the picture at path inserted with compression
    // crunch, -1 when it does not load.
    int insert(zu_tscn3d *scene, const char *path, int crunch)
    {
        auto found = index.find(path);
        if (found != index.end()) {
            int m = found->second;
            if (m < 0) return -1;
            if (m < (int)last.size() && last[m] == path) {
                zu_material3d_setcompression(zu_scn3d_getindexedmaterial3d(scene, m), crunch);
                return m;
            }
        }
        zu_tbitmap *picture = zu_importer3d_loadbitmap(path);
        if (picture == nullptr) {
            index[path] = -1;
            return -1;
        }
        int m = zu_scn3d_insertmaterial3d(scene, picture, crunch);
        index[path] = m;
        if (m >= (int)last.size()) last.resize(m + 1);
        last[m] = path;
        return m;
    }
    // A material whose picture was set outside insert.
    void replaced(int m)
    {
        if (m >= 0 && m < (int)last.size()) last[m].clear();
    }
};

// Steps ---------------------------------------------------------------------------

void writeoptions(zu_timporter3d *r)
{
    char text[32];
    snprintf(text, sizeof text, "%d", (int)r->optimizationlevel);
    zu_field_setnamedkeyvalue(zu_sys_getfield(), "importer_optimizationlevel", text);
}

void writecompression(zu_timporter3d *r)
{
    static const char *const names[] = {"rgb", "paletted", "zutc", "dct", "vq"};
    if (r->texturecompression >= 0 && r->texturecompression <= 4)
        zu_field_setnamedkeyvalue(zu_sys_getfield(), "importer_texturecompression", names[r->texturecompression]);
}

void defaultmaterial(zu_timporter3d *r)
{
    if (count(r->material) != 0) return;
    tstr name = "Nullmaterial", texture = "", render = "gm_nullmaterial";
    zu_importer3d_materialinsert(r, name);
    zu_importer3d_materialinsertchannel(r, nullptr, texture, render, 255, 255, 255, 255);
}

void camerakeys(zu_timporter3d *r, zu_tscn3d *scene)
{
    for (int i = 0; i < count(r->camera); i++) {
        timporter3dcamera *c = cell<timporter3dcamera>(r->camera, i);
        zu_scn3d_insertcameraanimangle(scene, zu_scn3d_getnbcameraanim(scene), c->posx, c->posy, c->posz,
                                       zu_ftoi(c->angx), zu_ftoi(c->angy), zu_ftoi(c->angz));
    }
}

// The material's renderer switches on a scene material.
void switches(zu_tmaterial3d *target, const tmaterial *m)
{
    zu_material3d_setmipmap(target, m->mipmap);
    zu_material3d_setfiltering(target, m->filtering);
    zu_material3d_setcompression(target, m->compression);
    zu_material3d_setdynamic(target, m->dynamic);
}

// The frames texture0, texture1 ... beside the texture of a material.
void animationframes(zu_tscn3d *scene, const tmaterial *m, const char *texture, int base, tprogress &bar, int64_t i,
                     int64_t n, ttextures &textures)
{
    tstr directory, name, extension;
    zu_str_getfiledirectory(directory, texture);
    zu_str_getfilename(name, texture);
    zu_str_getfileextension(extension, texture);
    for (int frame = 0;; frame++) {
        tstr framename, path;
        snprintf(framename, sizeof framename, "%s%d", name, frame);
        zu_tmaterial3d *target = zu_scn3d_getnamedmaterial3d(scene, framename);
        if (target == nullptr) {
            snprintf(path, sizeof path, "%s%s.%s", directory, framename, extension);
            zu_tbitmap *picture = zu_importer3d_loadbitmap(path);
            if (picture == nullptr) {
                if (frame == 0) zu_material3d_disableanimation(zu_scn3d_getindexedmaterial3d(scene, base));
                return;
            }
            print(path);
            bar.step(i, n);
            int at = zu_scn3d_insertmaterial3d(scene, picture, m->compression);
            textures.replaced(at);
            target = zu_scn3d_getindexedmaterial3d(scene, at);
        }
        switches(target, m);
        zu_material3d_setanimationtypetexture(target);
        zu_material3d_setanimationspeed(target, m->animspeed);
        zu_material3d_setanimationsize(target, m->animsizex, m->animsizey);
    }
}

bool materials(zu_timporter3d *r, zu_tscn3d *scene, ttextures &textures)
{
    bool error = false;
    print("");
    print("Importing materials...");
    tprogress bar;
    bar.open("Importing materials...");
    int n = count(r->material);
    for (int i = 0; i < n; i++) {
        bar.step(i, n);
        tmaterial *m = cell<tmaterial>(r->material, i);
        if (!m->used) continue;
        for (int ch = 0; ch < 4; ch++) {
            zu_tbitmap *picture = m->channelbitmap[ch];
            if (picture != nullptr) {
                print(zu_bitmap_getname(picture));
                m->channelscnmaterial[ch] = zu_scn3d_insertmaterial3d(scene, picture, m->compression);
                textures.replaced(m->channelscnmaterial[ch]);
                continue;
            }
            const char *texture = m->channeltexture[ch];
            if (texture[0] == 0) continue;
            tstr name;
            zu_str_getfilename(name, texture);
            zu_tmaterial3d *existing = zu_scn3d_getnamedmaterial3d(scene, name);
            if (existing != nullptr) {
                m->channelscnmaterial[ch] = zu_scn3d_getmaterial3dindex(scene, existing);
            } else {
                print(texture);
                zu_tbitmap *loaded = zu_importer3d_loadbitmap(texture);
                if (loaded != nullptr) {
                    m->channelscnmaterial[ch] = zu_scn3d_insertmaterial3d(scene, loaded, m->compression);
                    textures.replaced(m->channelscnmaterial[ch]);
                } else {
                    printred("Warning, texture not found!");
                    error = true;
                }
            }
            zu_tmaterial3d *target = zu_scn3d_getnamedmaterial3d(scene, name);
            // Without a scene material the animation calls below touch none.
            int base = target == nullptr ? -1 : zu_scn3d_getmaterial3dindex(scene, target);
            switches(target, m);
            if (m->animblock) zu_material3d_setanimationtypeblock(target);
            if (m->animscroll) zu_material3d_setanimationtypescroll(target);
            if (m->animwave) zu_material3d_setanimationtypewave(target);
            if (m->animtexture) {
                zu_material3d_setanimationtypetexture(target);
                animationframes(scene, m, texture, base, bar, i, n, textures);
            }
            target = zu_scn3d_getindexedmaterial3d(scene, base);
            zu_material3d_setanimationspeed(target, m->animspeed);
            zu_material3d_setanimationsize(target, m->animsizex, m->animsizey);
        }
    }
    bar.close();
    return error;
}

void emptyobjects(zu_timporter3d *r)
{
    print("Cleaning empty objects...");
    tprogress bar;
    bar.open("Cleaning empty objects...");
    int n = count(r->obj);
    for (int i = 0; i < n; i++) {
        bar.step(i, n);
        tobj *o = cell<tobj>(r->obj, i);
        if (o->empty) dropgeometry(o, false);
    }
    bar.close();
}

// Bone resolution: each weight names its bone object; the bone keeps its
// name, pivot, flags and keys but loses its own geometry.
void resolvebones(zu_timporter3d *r)
{
    int n = count(r->obj);
    for (int i = 0; i < n; i++) {
        tobj *o = cell<tobj>(r->obj, i);
        // Weights are given only with the weighted flag: the vertices of
        // other objects carry none.
        if ((o->flags & ZU_IMPORTER3D_OBJWEIGHTED) == 0) continue;
        bool dropped = false;
        for (int v = 0; v < count(o->vertex) && !dropped; v++) {
            timporter3dvertex *vertex = cell<timporter3dvertex>(o->vertex, v);
            for (int w = 0; vertex->weight != nullptr && w < count(vertex->weight);) {
                timporter3dweight *weight = cell<timporter3dweight>(vertex->weight, w);
                int bone = -1;
                for (int j = 0; j < n && bone < 0; j++)
                    if (zu_str_cmpcase(cell<tobj>(r->obj, j)->name, weight->objname) == 0) bone = j;
                if (bone < 0) {
                    zu_xarray_deletecell(vertex->weight, w);
                    continue;
                }
                weight->objindex = bone;
                w++;
                dropgeometry(cell<tobj>(r->obj, bone), false);
                // An object that is its own bone has just lost the vertices
                // being walked.
                if (bone == i) {
                    dropped = true;
                    break;
                }
            }
        }
    }
}

// The bone a face follows: the object with the highest e x e x w over the
// weights of its three corners (e weights naming it, w their sum), the
// earliest on a tie; -1 when no object scores.
int facebone(tobj *o, timporter3dface *f)
{
    struct tscore {
        int object;
        int64_t e, w;
    } scores[64];
    int nb = 0;
    int nbvertex = count(o->vertex);
    for (int k = 0; k < 3; k++) {
        int p = f->point[k].vertex;
        if (p < 0 || p >= nbvertex) continue;
        timporter3dvertex *vertex = cell<timporter3dvertex>(o->vertex, p);
        for (int w = 0; w < count(vertex->weight); w++) {
            timporter3dweight *weight = cell<timporter3dweight>(vertex->weight, w);
            int s = 0;
            while (s < nb && scores[s].object != weight->objindex)
                s++;
            if (s == nb) {
                if (nb == 64) continue;
                scores[nb++] = {weight->objindex, 0, 0};
            }
            scores[s].e++;
            scores[s].w += weight->weight;
        }
    }
    int bone = -1;
    int64_t best = 0;
    for (int s = 0; s < nb; s++) {
        int64_t score = scores[s].e * scores[s].e * scores[s].w;
        if (score <= 0) continue;
        if (bone < 0 || score > best || (score == best && scores[s].object < bone)) {
            best = score;
            bone = scores[s].object;
        }
    }
    return bone;
}

void transferfaces(zu_timporter3d *r, zu_teng3dquatern *q, tprogress &bar)
{
    int n = count(r->obj);
    zu_teng3dmatrix *matrix = zu_eng3d_newmatrix();
    for (int i = 0; i < n; i++) {
        bar.step(i, n);
        tobj *o = cell<tobj>(r->obj, i);
        if ((o->flags & 1) == 0) continue;
        int nbface = count(o->face);
        for (int j = 0; j < nbface; j++) {
            timporter3dface *f = cell<timporter3dface>(o->face, j);
            int b = facebone(o, f);
            if (b < 0 || b == i) continue;
            tobj *bone = cell<tobj>(r->obj, b);
            if (bone->face == nullptr || bone->vertex == nullptr) continue;
            zu_teng3dmatrix *rotation = nullptr;
            if (r->pivotcenter && count(bone->animkey) > 0) {
                timporter3danimkey *key = cell<timporter3danimkey>(bone->animkey, 0);
                zu_eng3d_quaternsetpos(q, key->posx, key->posy, key->posz);
                zu_eng3d_quaternsetang(q, key->angx, key->angy, key->angz, key->angw);
                zu_eng3d_quaterntomatrix(q, matrix);
                rotation = zu_eng3d_invertmatrix(matrix);
            }
            timporter3dface copy = *f;
            for (int k = 0; k < 3; k++) {
                int p = f->point[k].vertex;
                timporter3dvertex *corner = cell<timporter3dvertex>(o->vertex, p);
                float x = corner->x + o->posx - bone->posx, y = corner->y + o->posy - bone->posy,
                      z = corner->z + o->posz - bone->posz;
                if (rotation != nullptr) zu_eng3d_transform3d(rotation, x, y, z, &x, &y, &z);
                copy.point[k].vertex = count(bone->vertex);
                timporter3dvertex *added = static_cast<timporter3dvertex *>(zu_xarray_insertcellend(bone->vertex));
                memset(added, 0, sizeof *added);
                added->x = x, added->y = y, added->z = z;
            }
            timporter3dface *to = static_cast<timporter3dface *>(zu_xarray_insertcellend(bone->face));
            *to = copy;
        }
    }
    zu_eng3d_freematrix(matrix);
    for (int i = 0; i < n; i++) {
        tobj *o = cell<tobj>(r->obj, i);
        if (o->flags & 1) dropgeometry(o, true);
    }
}

void skinning(zu_timporter3d *r, zu_teng3dquatern *q)
{
    print("Processing skining...");
    tprogress bar;
    bar.open("Processing skining...");
    bar.step(0, 1);
    resolvebones(r);
    transferfaces(r, q, bar);
    bar.close();
}

bool anycolor(const int32_t *a, const int32_t *r, const int32_t *g, const int32_t *b, int ch)
{
    return a[ch] != 0 || r[ch] != 0 || g[ch] != 0 || b[ch] != 0;
}

// The material number of every record face, object by object, as the
// objects step read it: the later steps that want it per face read this
// short list rather than every large face record again.
using tfacematerials = std::vector<std::vector<int32_t>>;

const std::vector<int32_t> &facesof(const tfacematerials &facematerial, int i)
{
    static const std::vector<int32_t> none;
    return i >= 0 && (size_t)i < facematerial.size() ? facematerial[(size_t)i] : none;
}

// What a face takes from its material or its object, channel by channel:
// the render mode the channel names (-1 none), its scene material, and its
// colour when any of the four is not 0.
struct tchannels {
    int mode[4];
    int32_t material[4];
    bool colored[4];
    int32_t color[4][4];
};

tchannels channelsof(const char *const render[4], const int32_t *material, const int32_t *alpha, const int32_t *red,
                     const int32_t *green, const int32_t *blue)
{
    tchannels c{};
    for (int ch = 0; ch < 4; ch++) {
        c.mode[ch] = knownrender(render[ch]);
        c.material[ch] = material[ch];
        c.colored[ch] = anycolor(alpha, red, green, blue, ch);
        c.color[ch][0] = alpha[ch], c.color[ch][1] = red[ch], c.color[ch][2] = green[ch], c.color[ch][3] = blue[ch];
    }
    return c;
}

tchannels channelsof(const tmaterial *m)
{
    const char *render[4] = {m->channelrender[0], m->channelrender[1], m->channelrender[2], m->channelrender[3]};
    return channelsof(render, m->channelscnmaterial, m->channelalpha, m->channelred, m->channelgreen, m->channelblue);
}

tchannels channelsof(const tobj *o)
{
    const char *render[4] = {o->channelrender[0], o->channelrender[1], o->channelrender[2], o->channelrender[3]};
    return channelsof(render, o->channelscnmaterial, o->channelalpha, o->channelred, o->channelgreen, o->channelblue);
}

// Channel ch takes render mode mode and material: what setfacerender,
// setfacematerial and setfacenbchannel(ch + 1) leave on a face whose
// corners hold no coordinates yet (the channels grow from the lower ones,
// which the loop has already set).
void putchannel(tobj3dface *face, int ch, int mode, int32_t material)
{
    zu_obj3d_putfacerender(face, ch, mode);
    face->material[ch] = material;
    face->nbchannel = (uint8_t)(ch + 1);
}

void putcolor(tobj3dface *face, int ch, int32_t alpha, int32_t red, int32_t green, int32_t blue)
{
    face->color[ch][0] = (uint8_t)alpha, face->color[ch][1] = (uint8_t)red;
    face->color[ch][2] = (uint8_t)green, face->color[ch][3] = (uint8_t)blue;
}

// Scene face `face` with its three corners from record face f of material
// m on object o, every byte written once: the new face's defaults, then
// the channels, colours, coordinates, baked colours and flags in the
// order the face setters would apply them. The indices are the caller's
// to have checked.
void fillface(tobj3dface *face, tobj3dpointface *corner, int firstcorner, timporter3dface *f, const tchannels &m,
              const tchannels &o, const bool objecttexture[4], ttextures &textures, zu_tscn3d *scene)
{
    zu_obj3d_initface(face, firstcorner);
    face->material[0] = m.material[0];
    for (int ch = 0; ch < 4; ch++) {
        if (m.mode[ch] >= 0) putchannel(face, ch, m.mode[ch], m.material[ch]);
        if (o.mode[ch] >= 0) putchannel(face, ch, o.mode[ch], o.material[ch]);
        int mode = knownrender(f->channelrender[ch]);
        if (mode >= 0) putchannel(face, ch, mode, m.material[ch]);
        if (objecttexture[ch]) face->material[ch] = o.material[ch];
        if (f->channeltexture[ch] != nullptr && f->channeltexture[ch][0] != 0) {
            int loaded = textures.insert(scene, f->channeltexture[ch], 1);
            if (loaded >= 0) {
                f->channelscnmaterial[ch] = loaded;
                face->material[ch] = loaded;
            }
        }
        if (m.colored[ch]) putcolor(face, ch, m.color[ch][0], m.color[ch][1], m.color[ch][2], m.color[ch][3]);
        if (o.colored[ch]) putcolor(face, ch, o.color[ch][0], o.color[ch][1], o.color[ch][2], o.color[ch][3]);
        if (anycolor(f->channelalpha, f->channelred, f->channelgreen, f->channelblue, ch))
            putcolor(face, ch, f->channelalpha[ch], f->channelred[ch], f->channelgreen[ch], f->channelblue[ch]);
    }
    for (int k = 0; k < 3; k++) {
        const timporter3dpointface &c = f->point[k];
        tobj3dpointface &to = corner[k];
        zu_obj3d_initcorner(&to, c.vertex);
        for (int ch = 0; ch < 4; ch++)
            to.u[ch] = zu_obj3d_clampcoord(c.u[ch]), to.v[ch] = zu_obj3d_clampcoord(c.v[ch]);
        to.color[0] = 255, to.color[1] = (uint8_t)c.red, to.color[2] = (uint8_t)c.green, to.color[3] = (uint8_t)c.blue;
    }
    if (f->twosided) face->flags |= 1;
    face->effectchannel = zu_obj3d_effectchannelof(f->effectchannel);
    face->smoothgroup = zu_obj3d_smoothgroupof(f->smoothinggroup);
}

void objects(zu_timporter3d *r, zu_tscn3d *scene, ttextures &textures, tfacematerials &facematerial)
{
    print("Importing objects...");
    tprogress bar;
    bar.open("Importing objects...");
    int n = count(r->obj), nbmaterial = count(r->material);
    facematerial.assign((size_t)n, {});
    // Materials do not change in this step: what faces take from them is
    // read once.
    std::vector<tchannels> materialchannels((size_t)nbmaterial);
    const tcells<tmaterial> materials(r->material);
    for (int mi = 0; mi < nbmaterial; mi++)
        materialchannels[(size_t)mi] = channelsof(materials[mi]);
    for (int i = 0; i < n; i++) {
        bar.step(i, n);
        tobj *o = cell<tobj>(r->obj, i);
        for (int ch = 0; ch < 4; ch++) {
            if (o->channeltexture[ch][0] == 0) continue;
            int m = textures.insert(scene, o->channeltexture[ch], 1);
            if (m >= 0) o->channelscnmaterial[ch] = m;
        }
        const tchannels objectchannels = channelsof(o);
        bool objecttexture[4];
        for (int ch = 0; ch < 4; ch++)
            objecttexture[ch] = o->channeltexture[ch][0] != 0;
        int at = zu_scn3d_insertobj3d(scene, o->name, o->posx, o->posy, o->posz);
        zu_tobj3d *object = zu_scn3d_getindexedobj3d(scene, at);
        int nbvertex = count(o->vertex), nbface = count(o->face);
        // Points and faces go in at once: the object's arrays grow once.
        const tcells<timporter3dvertex> vertices(o->vertex);
        const tcells<timporter3dface> faces(o->face);
        float *xyz = nbvertex > 0 ? zu_obj3d_appendpoints(object, nbvertex) : nullptr;
        for (int v = 0; v < nbvertex; v++) {
            const timporter3dvertex *vertex = vertices[v];
            if (xyz != nullptr)
                xyz[(size_t)v * 3] = vertex->x, xyz[(size_t)v * 3 + 1] = vertex->y, xyz[(size_t)v * 3 + 2] = vertex->z;
            else // an array that cannot grow at once grows as far as it can
                zu_obj3d_insertpoint(object, vertex->x, vertex->y, vertex->z);
        }
        int nbpoint = zu_obj3d_getnbpoint(object);
        std::vector<int32_t> &materialof = facematerial[(size_t)i];
        materialof.resize((size_t)nbface);
        // Room for every face, given back at the end for faces on a vertex
        // the object does not have, which are left out: each large record
        // face is read once.
        int fi = nbface > 0 ? zu_obj3d_appendfaces(object, nbface) : 0;
        // Arrays that cannot grow at once grow face by face, as far as they can.
        bool onebyone = fi < 0;
        if (onebyone) fi = zu_obj3d_getnbface(object);
        int firstcorner = object->nbpointface - (onebyone ? 0 : 3 * nbface), unused = nbface;
        for (int j = 0; j < nbface; j++) {
            faces.prefetch(j + 8);
            timporter3dface *f = faces[j];
            materialof[(size_t)j] = f->material;
            bool inside = true;
            for (int k = 0; k < 3; k++)
                inside = inside && f->point[k].vertex >= 0 && f->point[k].vertex < nbpoint;
            if (!inside) continue;
            if (onebyone) {
                zu_obj3d_insertface(object, f->point[0].vertex, f->point[1].vertex, f->point[2].vertex);
                if (fi >= zu_obj3d_getnbface(object)) continue;
                firstcorner = object->face[fi].firstpoint;
            }
            int mi = f->material >= 0 && f->material < nbmaterial ? f->material : 0;
            fillface(&object->face[fi], &object->pointface[firstcorner], firstcorner, f, materialchannels[(size_t)mi],
                     objectchannels, objecttexture, textures, scene);
            fi++;
            firstcorner += 3;
            unused--;
        }
        if (!onebyone && unused > 0) zu_obj3d_unappendfaces(object, unused);
        if (zu_obj3d_getnbface(object) == 0 && r->preserveemptyobject) {
            zu_obj3d_insertpoint(object, 0, 0, 0);
            zu_obj3d_insertpoint(object, 1, 0, 0);
            zu_obj3d_insertpoint(object, 1, 0, 1);
            zu_obj3d_insertpoint(object, 0.5f, 1, 0.5f);
            zu_obj3d_insertface(object, 0, 1, 2);
            zu_obj3d_insertface(object, 0, 3, 1);
            zu_obj3d_insertface(object, 1, 3, 2);
            zu_obj3d_insertface(object, 0, 2, 3);
            o->hidden = 1;
        }
        if (r->xyzcenter)
            zu_obj3d_centerpivot(object);
        else if (r->ycenter)
            zu_obj3d_centerpivoty(object);
        else if (!r->pivotcenter)
            zu_obj3d_changepivot(object, 0, 0, 0);
    }
    zu_scn3d_cleanupfacematerial(scene);
    bar.close("Applying object parameters...");
}

// Object-wide switches that material flags turn on; applied once per
// object, in the order a face-by-face walk would leave them.
struct tswitches {
    bool hide = false, lod = false, smooth = false, simple = false, sprite = false, force = false;
    bool envlight = false, envmap = false, refmap = false, absmap = false;
    int cube = 0, sphere = 0; // order of the last call, 0 none
    int order = 0;
    bool hascollision = false, haszlimit = false;
    int collision = 0, zlimit = 0, lodvalue = 0;
};

void parameters(zu_timporter3d *r, zu_tscn3d *scene, const tfacematerials &facematerial)
{
    print("Applying object parameters...");
    tprogress bar;
    bar.open("Applying objects parameters...");
    int n = count(r->obj), nbmaterial = count(r->material);
    const tcells<tmaterial> materials(r->material);
    zu_teng3dquatern *q = zu_eng3d_quaternnew();
    for (int i = 0; i < n; i++) {
        bar.step(i, n);
        tobj *o = cell<tobj>(r->obj, i);
        zu_tobj3d *object = zu_scn3d_getindexedobj3d(scene, i);
        if (object == nullptr) continue;
        if (o->parentname[0] != 0) {
            int parent = objectindex(scene, o->parentname);
            if (parent >= 0) zu_scn3d_linkobj3d(scene, i, parent);
            object = zu_scn3d_getindexedobj3d(scene, i);
        }
        int nbface = zu_obj3d_getnbface(object);
        zu_obj3d_setcollisionid(object, o->collisionid);
        if (o->hidden) zu_obj3d_hide(object);
        if (o->lod != 0) zu_obj3d_setlod(object, o->lod);
        if (o->zlimit != 0 && (r->optimizationlevel != 0 || o->explode == 0)) zu_obj3d_setzlimit(object, o->zlimit);
        for (int j = 0; (o->twosided || o->effectchannel != 3) && j < nbface; j++) {
            if (o->twosided) zu_obj3d_setfaceflag(object, j, zu_obj3d_getfaceflag(object, j) | 1);
            if (o->effectchannel != 3) zu_obj3d_setfaceeffectchannel(object, j, o->effectchannel);
        }
        if (o->smoothlight) zu_obj3d_setsmoothlight(object);
        if (o->forcenormal) zu_obj3d_setforcenormal(object, 1);
        if (o->simplelight) zu_obj3d_setsimplelight(object);
        if (o->sprite) zu_obj3d_setsprite(object);
        if (o->cubemap) zu_obj3d_cubemap(object, -1);
        if (o->spheremap) zu_obj3d_spheremap(object, -1);
        if (o->envlight) zu_obj3d_setenvlight(object);
        if (o->envmap) zu_obj3d_setenvmap(object);
        if (o->refmap) zu_obj3d_setrefmap(object);
        if (o->absmap) zu_obj3d_setabsmap(object);

        // Record face j is scene face j: faces were added one for one.
        tswitches s;
        const std::vector<int32_t> &materialof = facesof(facematerial, i);
        int nbrecordface = (int)materialof.size();
        for (int j = 0; j < nbrecordface && j < nbface; j++) {
            int mi = materialof[(size_t)j] >= 0 && materialof[(size_t)j] < nbmaterial ? materialof[(size_t)j] : 0;
            const tmaterial *m = materials[mi];
            // Face j is below the face count: its setters' checks hold.
            tobj3dface &face = object->face[j];
            if (m->collisionid != 0) s.hascollision = true, s.collision = m->collisionid;
            s.hide |= m->hidden != 0;
            if (m->lod != 0) s.lod = true, s.lodvalue = m->lod;
            if (m->zlimit != 0 && (r->optimizationlevel != 0 || o->explode == 0))
                s.haszlimit = true, s.zlimit = m->zlimit;
            if (m->twosided) face.flags |= 1;
            if (m->effectchannel != 3) face.effectchannel = zu_obj3d_effectchannelof(m->effectchannel);
            s.smooth |= m->smoothlight != 0;
            s.simple |= m->simplelight != 0;
            s.sprite |= m->sprite != 0;
            if (m->cubemap) s.cube = ++s.order;
            if (m->spheremap) s.sphere = ++s.order;
            s.force |= m->forcenormal != 0 || r->forcenormal != 0;
            if (m->smoothinggroup != 1) face.smoothgroup = zu_obj3d_smoothgroupof(m->smoothinggroup);
            s.envlight |= m->envlight != 0;
            s.envmap |= m->envmap != 0;
            s.refmap |= m->refmap != 0;
            s.absmap |= m->absmap != 0;
        }
        if (s.hascollision) zu_obj3d_setcollisionid(object, s.collision);
        if (s.hide) zu_obj3d_hide(object);
        if (s.lod) zu_obj3d_setlod(object, s.lodvalue);
        if (s.haszlimit) zu_obj3d_setzlimit(object, s.zlimit);
        if (s.smooth) zu_obj3d_setsmoothlight(object);
        if (s.simple) zu_obj3d_setsimplelight(object);
        if (s.sprite) zu_obj3d_setsprite(object);
        // Each mapping rewrites every corner: the later one is what stays.
        if (s.cube != 0 && s.cube < s.sphere) zu_obj3d_cubemap(object, -1);
        if (s.sphere != 0) zu_obj3d_spheremap(object, -1);
        if (s.cube != 0 && s.cube > s.sphere) zu_obj3d_cubemap(object, -1);
        if (s.force) zu_obj3d_setforcenormal(object, 1);
        if (s.envlight) zu_obj3d_setenvlight(object);
        if (s.envmap) zu_obj3d_setenvmap(object);
        if (s.refmap) zu_obj3d_setrefmap(object);
        if (s.absmap) zu_obj3d_setabsmap(object);

        if (r->pivotcenter) {
            for (int k = 0; k < count(o->animkey); k++) {
                timporter3danimkey *key = cell<timporter3danimkey>(o->animkey, k);
                zu_eng3d_quaternsetpos(q, key->posx, key->posy, key->posz);
                zu_eng3d_quaternsetang(q, key->angx, key->angy, key->angz, key->angw);
                zu_obj3d_insertquaternanim(object, zu_obj3d_getnbquaternanim(object), q);
            }
        }
    }
    zu_eng3d_quaternfree(q);
    bar.close();
}

void lights(zu_timporter3d *r, zu_tscn3d *scene)
{
    print("Importing lights...");
    tprogress bar;
    bar.open("Importing lights...");
    int n = count(r->light);
    for (int i = 0; i < n; i++) {
        bar.step(i, n);
        timporter3dlight *l = cell<timporter3dlight>(r->light, i);
        tstr name = "light_";
        zu_str_append(name, l->name);
        zu_scn3d_createsphere(scene, name, l->posx, l->posy, l->posz, l->radius, 4, 0, 2, 0, l->red, l->green, l->blue);
        // The sphere is the scene's last object (creating it drops
        // objects without faces, so its index is not known before).
        zu_obj3d_hide(zu_scn3d_getindexedobj3d(scene, zu_scn3d_getnbobj3d(scene) - 1));
    }
    bar.close();
}

void merge(zu_timporter3d *r, zu_tscn3d *scene)
{
    print("Merging scenes...");
    tprogress bar;
    bar.open("Merging scenes...");
    int n = count(r->mergescene);
    for (int i = 0; i < n; i++) {
        bar.step(i, n);
        zu_tscn3d *other = *cell<zu_tscn3d *>(r->mergescene, i);
        print(zu_scn3d_getname(other));
        zu_scn3d_mergescn3d(scene, other);
    }
    bar.close();
}

// Morph frame f of the objects named after base: base + f, else with one
// or two zeros before f; frame 0 is base + "0", "00" or "000". The scene
// index, -1 when none; found gets the name.
int morphframe(zu_tscn3d *scene, const char *base, int frame, char *found)
{
    static const char *const pads[] = {"", "0", "00"};
    for (const char *pad : pads) {
        snprintf(found, ZU_STRSIZE, "%s%s%d", base, pad, frame);
        int at = objectindex(scene, found);
        if (at >= 0) return at;
    }
    return -1;
}

void morphs(zu_tscn3d *scene)
{
    if (zu_scn3d_getnbobj3d(scene) == 0) return;
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
        zu_tobj3d *object = zu_scn3d_getindexedobj3d(scene, i);
        const char *name = zu_obj3d_getname(object);
        if (strncasecmp(name, "mrph0_", 6) != 0 && strncasecmp(name, "mrph1_", 6) != 0 &&
            strncasecmp(name, "mrph2_", 6) != 0)
            continue;
        zu_obj3d_freeanim(object);
        tstr base, found;
        zu_str_copy(base, name);
        char *cut = strrchr(base, '_');
        if (cut != nullptr) cut[1] = 0;
        if (morphframe(scene, base, 0, found) < 0) continue;
        flash("Building morph...");
        for (int f = 1;; f++) {
            int first = morphframe(scene, base, 0, found);
            int at = morphframe(scene, base, f, found);
            if (at < 0) break;
            flash(found);
            zu_tobj3d *frame0 = zu_scn3d_getindexedobj3d(scene, first);
            zu_obj3d_insertmorphanimobj3d(frame0, zu_obj3d_getnbmorphanim(frame0), zu_scn3d_getindexedobj3d(scene, at));
            zu_scn3d_deleteobj3d(scene, at);
        }
    }
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
        zu_tobj3d *object = zu_scn3d_getindexedobj3d(scene, i);
        if (zu_obj3d_getnbmorphanim(object) > 0) zu_obj3d_freequaternanim(object);
    }
}

// Record object i is scene object i only until the scene drops objects
// (a light's sphere checks the scene, morph frames and welding delete
// objects). Each record object's scene object carries a tag of its index
// in its settings tree from the object step to the explosion, so that the
// face mapping and the explosion reach the object they were meant for.
const char *const TAGKEY = "importer3d_object";

void tagobjects(zu_tscn3d *scene, int n)
{
    for (int i = 0; i < n; i++) {
        zu_tobj3d *object = zu_scn3d_getindexedobj3d(scene, i);
        if (object == nullptr || zu_obj3d_getfield(object) != nullptr) continue;
        char value[16];
        snprintf(value, sizeof value, "%d", i);
        zu_tfield *tag = zu_field_new();
        zu_field_insertkey(tag, TAGKEY, value, "");
        zu_obj3d_setfield(object, tag);
    }
}

int tagof(zu_tobj3d *object)
{
    zu_tfield *field = zu_obj3d_getfield(object);
    const char *value = field == nullptr ? nullptr : zu_field_getnamedkeyvalue(field, TAGKEY);
    return value == nullptr ? -1 : atoi(value);
}

// The scene object of record object i, -1 when it is gone.
int taggedobject(zu_tscn3d *scene, int i)
{
    for (int k = 0; k < zu_scn3d_getnbobj3d(scene); k++)
        if (tagof(zu_scn3d_getindexedobj3d(scene, k)) == i) return k;
    return -1;
}

// Parts split off an object may have copied its tag: every tag goes.
void untagobjects(zu_tscn3d *scene)
{
    for (int k = 0; k < zu_scn3d_getnbobj3d(scene); k++) {
        zu_tobj3d *object = zu_scn3d_getindexedobj3d(scene, k);
        if (tagof(object) < 0) continue;
        zu_field_free(zu_obj3d_getfield(object));
        zu_obj3d_setfield(object, nullptr);
    }
}

void facemaps(zu_timporter3d *r, zu_tscn3d *scene, const tfacematerials &facematerial)
{
    int n = count(r->obj), nbmaterial = count(r->material);
    bool anymaterial = false;
    for (int mi = 0; mi < nbmaterial && !anymaterial; mi++)
        anymaterial = cell<tmaterial>(r->material, mi)->facemap != 0;
    for (int i = 0; i < n; i++) {
        tobj *o = cell<tobj>(r->obj, i);
        bool map = o->facemap != 0;
        const std::vector<int32_t> &materialof = facesof(facematerial, i);
        for (size_t j = 0; !map && anymaterial && j < materialof.size(); j++) {
            int mi = materialof[j];
            map = mi >= 0 && mi < nbmaterial && cell<tmaterial>(r->material, mi)->facemap != 0;
        }
        if (map) zu_obj3d_facemap(zu_scn3d_getindexedobj3d(scene, taggedobject(scene, i)), -1);
    }
}

int nbface(zu_tscn3d *scene)
{
    int total = 0;
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
        total += zu_obj3d_getnbface(zu_scn3d_getindexedobj3d(scene, i));
    return total;
}

// A face octree step whose trees nothing reads: the objects are sorted and
// lose their trees, and the step shows its line and progress, as the build
// would, without building any. The sort does the parts asked
// (ZU_SCN3D_SORT*).
void reportoctree(zu_tscn3d *scene, int sortparts)
{
    zu_scn3d_sortobj3dparts(scene, sortparts);
    zu_twbwindow *bar = zu_winbox_installprogress(-1, -1);
    zu_winbox_printconsol("Creating octree...");
    int n = zu_scn3d_getnbobj3d(scene);
    for (int i = 0; i < n; i++) {
        zu_octree_deleteall(&zu_scn3d_getindexedobj3d(scene, i)->octree);
        int value = i * 256 / n;
        if (value != (i - 1) * 256 / n) zu_winbox_progress(bar, "Creating octree...", 2, value);
    }
    zu_winbox_progress(bar, "Creating octree...", 2, 256);
    zu_winbox_uninstallprogress(bar);
}

// Trees that are dropped unread are built only when the build could
// print something (its float check far from the origin, its debug check).
void unreadoctree(zu_tscn3d *scene, int sortparts)
{
    if (zu_scn3d_isoctreequiet(scene))
        reportoctree(scene, sortparts);
    else
        zu_scn3d_insertoctree(scene);
}

void bakelights(zu_timporter3d *r, zu_tscn3d *scene)
{
    flash("Rendering lights...");
    zu_scn3d_addambient(scene, r->ambientred, r->ambientgreen, r->ambientblue);
    zu_scn3d_setcameracount(scene, 0);
    zu_scn3d_setquaterncount(scene, 0);
    zu_scn3d_setmorphcount(scene, 0);
    zu_scn3d_setcamera(scene, 0, 0, 0, 0, 0, 0);
    // At level 0 the lights only add ambient light: nothing reads the
    // rotated points before the closing sort remakes the work buffers.
    if (r->optimizationlevel == 0)
        zu_scn3d_transform3dplace(scene);
    else
        zu_scn3d_transform3d(scene);
    float welding = zu_eng3d_getweldingsize();
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
        zu_tobj3d *object = zu_scn3d_getindexedobj3d(scene, i);
        if (!islight(object->name)) continue;
        tstr line = "Adding omni: ";
        zu_str_append(line, object->name);
        print(line);
        float radius = zu_obj3d_getsphere(object);
        if (!(radius > 2.0f * welding)) continue;
        int32_t level = 0, red = 0, green = 0, blue = 0;
        zu_obj3d_getfacecolor(object, 0, 0, &level, &red, &green, &blue);
        float px, py, pz, sx, sy, sz;
        zu_obj3d_getpos(object, &px, &py, &pz);
        zu_obj3d_getspherepos(object, &sx, &sy, &sz);
        if (r->optimizationlevel == 0)
            zu_scn3d_addambient(scene, red, green, blue);
        else if (r->optimizationlevel == 2 && r->lightraytracing)
            zu_scn3d_addomniraytrace(scene, red, green, blue, px + sx, py + sy, pz + sz, radius);
        else
            zu_scn3d_addomni(scene, red, green, blue, px + sx, py + sy, pz + sz, radius);
    }
}

// The saves: a failure is an error of the conversion, shown at its end.
bool saves(zu_timporter3d *r, zu_tscn3d *scene)
{
    bool error = false;
    if (r->targetfile[0] != 0) {
        print("Saving target scene...");
        flash(r->targetfile);
        if (zu_scn3d_save(scene, r->targetfile) != 0) {
            tstr line = "Error, target scene not saved: ";
            zu_str_append(line, r->targetfile);
            printred(line);
            error = true;
        }
    }
    if (r->targetworld3dfile[0] != 0) {
        print("Saving target world3d...");
        flash(r->targetworld3dfile);
        zu_tworld3d *world = zu_world3d_build(zu_scn3d_getname(scene), zu_scn3d_copy(scene));
        if (world == nullptr || zu_world3d_save(world, r->targetworld3dfile, nullptr) != 0) {
            tstr line = "Error, target world3d not saved: ";
            zu_str_append(line, r->targetworld3dfile);
            printred(line);
            error = true;
        }
        zu_world3d_free(world);
    }
    return error;
}

} // namespace

zu_tscn3d *zu_importer3d_convert(zu_timporter3d *importer)
{
    zu_timporter3d *r = importer;
    if (r == nullptr) return nullptr;
    ttextures textures;

    writeoptions(r);
    zu_teng3dquatern *q = zu_eng3d_quaternnew();
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_setname(scene, r->scenename);
    defaultmaterial(r);
    writecompression(r);
    camerakeys(r, scene);
    bool error = materials(r, scene, textures);
    emptyobjects(r);
    skinning(r, q);
    tfacematerials facematerial;
    objects(r, scene, textures, facematerial);
    parameters(r, scene, facematerial);
    tagobjects(scene, count(r->obj));
    lights(r, scene);
    zu_eng3d_quaternfree(q);

    if (r->hierarchisedanimation) {
        flash("Unhierarchy animation...");
        zu_scn3d_unhierarchyquatern(scene);
    }
    merge(r, scene);
    zu_eng3d_setweldingsize((float)r->weldingsize / 256.0f);
    if (r->scale != 256) {
        flash("Scaling...");
        zu_scn3d_scale(scene, (float)r->scale / 256.0f);
    }
    morphs(scene);
    if ((r->welding != 0 || r->ngonify != 0) && r->optimizationlevel != 0) {
        flash("Welding...");
        zu_scn3d_weld(scene);
    }
    facemaps(r, scene, facematerial);
    if (r->optimizationlevel != 0) {
        for (int i = count(r->obj) - 1; i >= 0; i--) {
            int explode = cell<tobj>(r->obj, i)->explode;
            int at = explode != 0 ? taggedobject(scene, i) : -1;
            if (at >= 0) zu_scn3d_explodeobj3d(scene, at, (float)explode);
        }
    }
    untagobjects(scene);
    // From here on each pass leaves the objects' back pointers (work
    // buffers, octree links) to the next pass that remakes them before
    // anything reads them, up to the closing sort; and a pass that would
    // repeat work the steps since its last run cannot have undone skips it
    // (the importer outcome tests hold the scene to the plain sequence).
    const int nopointers = ZU_SCN3D_CHECKALL & ~ZU_SCN3D_CHECKPOINTERS;
    bool level0 = r->optimizationlevel == 0;
    flash("Checking...");
    // The check remakes them; the octree step's sort after it again.
    zu_scn3d_rebuildnormalparts(scene, 0);
    // At level 0 the lights only add ambient light, and nothing else reads
    // the octree step's trees, or the work buffers, before they are removed
    // again: trees are built only when a build could print something. The
    // check sorts the faces and judges the points while it has them at
    // hand, which leaves the step's sort only the objects to order.
    int quiet = 0;
    if (level0)
        zu_scn3d_checkparts(scene, nopointers | ZU_SCN3D_CHECKSORTFACES, &quiet);
    else
        zu_scn3d_checkparts(scene, nopointers);
    if (quiet)
        reportoctree(scene, 0);
    else
        zu_scn3d_insertoctree(scene);

    bakelights(r, scene);
    if (r->smoothlight && r->optimizationlevel != 0) zu_scn3d_smoothlight(scene);
    if (r->lightradiosity && r->optimizationlevel == 2)
        zu_scn3d_addradiosity(scene, r->radiosityiteration, (float)r->radiosityradius,
                              (float)r->radiosityattenuation / 256.0f, r->fastradiosity ? 0 : 1);
    print("Removing octree...");
    zu_scn3d_deleteoctree(scene);
    if (r->ngonify != 0 && r->optimizationlevel == 2) {
        int before = nbface(scene);
        if (r->ngonify == 1) zu_scn3d_ngonify(scene, 0);
        if (r->ngonify == 2) zu_scn3d_ngonify(scene, 1);
        char line[64];
        snprintf(line, sizeof line, "Total faces: %d / %d", nbface(scene), before);
        flash(line);
    }
    // At level 0 nothing since the first check has undone its repairs of
    // faces, normals and the object list (the sort only reordered them);
    // only the morph placed the points of morphed objects anew.
    zu_scn3d_checkparts(scene, level0 ? ZU_SCN3D_CHECKMORPHSPHERES : nopointers);
    // The closing object sort sorts every object's faces, which drops its
    // face octree: this step's trees never reach the scene returned.
    if (r->octree) {
        print("Creating octree...");
        // At level 0 the points judged quiet before are where they were,
        // and the faces and objects as the first sort left them.
        if (quiet)
            reportoctree(scene, 0);
        else
            unreadoctree(scene, ZU_SCN3D_SORTFACES);
    }
    if (r->releaselight) {
        flash("Removing lights...");
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene);) {
            if (islight(zu_scn3d_getindexedobj3d(scene, i)->name)) {
                int before = zu_scn3d_getnbobj3d(scene);
                zu_scn3d_deleteobj3d(scene, i);
                if (zu_scn3d_getnbobj3d(scene) < before) continue;
            }
            i++;
        }
    }
    if (r->releasefirstframe) zu_scn3d_deleteanim(scene, 0, 1);
    zu_scn3d_setcameraspeed(scene, r->cameraspeed);
    zu_scn3d_setquaternspeed(scene, r->quaternspeed);
    zu_scn3d_setmorphspeed(scene, r->morphspeed);
    // Setting a tree does not free the one the scene holds.
    zu_field_free(zu_scn3d_getfield(scene));
    zu_scn3d_setfield(scene, zu_field_copy(r->scenefield));
    flash("Checking...");
    zu_scn3d_rebuildnormalparts(scene, 0);
    zu_scn3d_purgematerial3d(scene);
    // The faces, objects, normals and points are as the last check and the
    // normal pass left them (a purge keeps every slot in range); dropping
    // the first frame takes morph points out of the boxes.
    zu_scn3d_checkparts(scene, r->releasefirstframe ? ZU_SCN3D_CHECKSPHERES : 0);
    // At level 0 no face has changed since the first sort; a purge lowers
    // material slots without changing their order.
    zu_scn3d_sortobj3dparts(scene, level0 ? ZU_SCN3D_SORTPOINTERS : ZU_SCN3D_SORTALL);

    error = saves(r, scene) || error;
    if (error) {
        zu_winbox_consolerror("Errors detected, check message log then press close to continue...",
                              zu_bitmap_pixelconvert24to16(255, 0, 0));
    }
    return scene;
}
