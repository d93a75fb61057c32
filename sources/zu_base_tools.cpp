// Velkoran Zu levels: the authoring tools the level editor and scripts run
// on a whole level while it is not installed: merging another level in,
// re-reading textures from a folder, halving skin animations, shrinking
// textures, merging neighbouring lights and scaling light radii.
#include "zu_base.h"

#include "zu_actor.h"
#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_light.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_winbox.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <cstring>

namespace {

// Edits whole levels in place: one entry point copies another level's records into a base, the
// others re-read or shrink textures, halve animations, and merge or scale lights. The merge,
// texture and light tools first call the check here, which raises an assertion for an installed
// level. Merging runs one helper after another, and models must come before actors, because an
// actor is bound to a model found by name in the destination. The texture tools make one pass over
// the world's materials and a second over the base's own pictures. A null base makes an entry
// point return 0 at once.
void assertedit(const zu_tbase *base)
{
    if ((base->flags & ZU_BASE_FLAGINSTALLED) != 0) zu_sys_assert(ZU_BASE_INSTALLEDERROR, __FILE__, __LINE__);
}

void print(const char *a, const char *b = "")
{
    tstr line;
    zu_str_copy(line, a);
    zu_str_append(line, b);
    zu_winbox_printconsol(line);
}

// ---- Merge ----

void mergemodels(zu_tbase *base, zu_tbase *other)
{
    // Names decide what is new: a model whose name the base already has is skipped, so the base's
    // own version wins.
    for (int i = 0; i < other->nbmodel; i++) {
        zu_tmodel *from = other->model[i].get();
        if (zu_base_getnamedmodel(base, from->name) != nullptr) continue;
        // A deep copy, then what a merged model does not take along.
        zu_tmodel *m = zu_model_copy(from);
        // The copy's field is freed and the reference cleared right after it, so that the merged
        // model does not keep pointing at released memory.
        zu_field_free(m->field.get());
        m->field = {};
        m->customskin = 0;
        m->mass = 0;
        m->dynamiclighttype = 0;
        // The count before the insertion is the position the model is about to take: in a base
        // with 5 models the newcomer gets index 5 and goes into cell 5.
        m->index = base->nbmodel;
        if (zu_tskin *skin = m->skin.get())
            for (auto &scene : skin->scn3d)
                zu_world3d_updatescn3d(base->world.get(), scene.get());
        zu_p32set(*zu_array_insertp32(base->nbmodel, base->model, base->nbmodel), m);
    }
    for (int i = 0; i < base->nbmodel; i++)
        zu_model_releaseparentclass(base->model[i].get());
}

// The name of the actor's model in its own base, null when it has none.
const char *modelname(zu_tbase *other, zu_tactor *actor)
{
    // The direct reference is preferred. The fallback index is looked up in the actor's own level,
    // since it counts that level's models and means nothing in another one.
    zu_tmodel *m = actor->model.get();
    if (m == nullptr) m = zu_base_getindexedmodel(other, actor->modelindex);
    return m == nullptr ? nullptr : m->name;
}

void mergeactors(zu_tbase *base, zu_tbase *other)
{
    for (int i = 0; i < other->nbactor; i++) {
        zu_tactor *from = other->actor[i].get();
        if (zu_base_getnamedactor(base, from->name) != nullptr) continue;
        // Bound to the destination's model of the same name, never to the
        // other level's record; an actor without one would point nowhere.
        zu_tmodel *model = zu_base_getnamedmodel(base, modelname(other, from));
        // Tested before the copy is made, so a skipped actor leaves nothing to free.
        if (model == nullptr) continue;
        zu_tactor *a = zu_actor_copy(from);
        // The copied index still counts in the other level, where the model may have been number 2
        // while it is number 7 here. Index and reference are therefore both set to the
        // destination's model.
        a->modelindex = zu_base_getmodelindex(base, model);
        zu_p32set(a->model, model);
        zu_p32set(*zu_array_insertp32(base->nbactor, base->actor, base->nbactor), a);
    }
    for (int i = 0; i < base->nbactor; i++)
        zu_actor_releaseparentclass(base->actor[i].get());
}

void mergelights(zu_tbase *base, zu_tbase *other)
{
    for (int i = 0; i < other->nblight; i++) {
        zu_tlight *from = &other->light[i];
        if (zu_base_getnamedlight(base, from->name) != nullptr) continue;
        zu_tlight *copy = zu_light_copy(from);
        zu_tlight *cell = zu_array_insertp32(base->nblight, base->light, base->nblight);
        // Lights lie in the array as whole records, not as references like models and actors, so
        // the bytes of the copy go into the cell and the field they refer to changes owner.
        memcpy(cell, copy, sizeof(zu_tlight));
        zu_mem_dealloc(copy); // the cell holds the field copy now
    }
    for (int i = 0; i < base->nblight; i++)
        zu_light_releaseparentclass(&base->light[i]);
}

void mergeshadows(zu_tbase *base, zu_tbase *other)
{
    for (int i = 0; i < other->nbshadow; i++) {
        const tshadow from = other->shadow[i];
        // The pair of sector and object identifies an entry, so one object name in two sectors
        // gives two separate shadows.
        if (zu_base_getshadowindex(base, from.sectorname, from.objectname) >= 0) continue;
        tshadow *cell = zu_array_insertp32(base->nbshadow, base->shadow, base->nbshadow);
        *cell = from;
        // The scene belongs to the other level's world; the start resolves
        // the entry again against this one.
        cell->scene = {};
    }
}

const char *picturename(zu_tmaterial3d *m)
{
    // Null stands for both a missing material and a material without a picture. Callers must treat
    // it as matching nothing, not even another nameless one.
    zu_tbitmap *b = m == nullptr ? nullptr : m->bitmap.get();
    return b == nullptr ? nullptr : b->name;
}

void mergebitmaps(zu_tbase *base, zu_tbase *other)
{
    // Unlike the other kinds, a picture found in both levels is replaced by the incoming one, in
    // the same cell, so positions in the base's list hold. The search also sees pictures added
    // earlier in this loop: of two with one name in the other level, the later one remains.
    for (int i = 0; i < other->nbbitmap; i++) {
        zu_tmaterial3d *from = other->bitmap[i].get();
        const char *name = picturename(from);
        int at = -1;
        // Stops at the first match. A null name skips the search, leaves the position at -1 and so
        // ends in an append.
        for (int j = 0; j < base->nbbitmap && at < 0 && name != nullptr; j++) {
            const char *mine = picturename(base->bitmap[j].get());
            if (mine != nullptr && zu_str_cmpcase(mine, name) == 0) at = j;
        }
        zu_tmaterial3d *copy = zu_material3d_copy(from);
        if (at >= 0) {
            zu_material3d_free(base->bitmap[at].get());
            zu_p32set(base->bitmap[at], copy);
        } else {
            zu_p32set(*zu_array_insertp32(base->nbbitmap, base->bitmap, base->nbbitmap), copy);
        }
    }
}

void mergepaths(zu_tbase *base, zu_tbase *other)
{
    for (int i = 0; i < other->nbpath; i++) {
        zu_tpath *from = other->path[i].get();
        if (zu_base_getnamedpath(base, from->name) != nullptr) continue;
        zu_p32set(*zu_array_insertp32(base->nbpath, base->path, base->nbpath), zu_path_copy(from));
    }
    // Paths and pathfinds are looked up separately, so one of each may share a name without
    // shutting the other out.
    for (int i = 0; i < other->nbpathfind; i++) {
        zu_tpathfind *from = other->pathfind[i].get();
        if (zu_base_getnamedpathfind(base, from->name) != nullptr) continue;
        zu_p32set(*zu_array_insertp32(base->nbpathfind, base->pathfind, base->nbpathfind), zu_pathfind_copy(from));
    }
}

void mergeeventboxes(zu_tbase *base, zu_tbase *other)
{
    for (int i = 0, n = zu_base_getnbeventbox(other); i < n; i++) {
        zu_teventbox *from = zu_base_getindexedeventbox(other, i);
        if (from == nullptr || zu_base_getnamedeventbox(base, from->name) != nullptr) continue;
        // The array is made on first need, so a merge that adds no event box leaves a base without
        // one as it was. Its cells are plain four-byte addresses, which is why the new one is
        // written as raw bytes.
        if (!base->eventbox) zu_p32set(base->eventbox, zu_xarray_newarray((int)sizeof(uint32_t)));
        uint32_t address = zu_addr32(zu_eventbox_copy(from));
        memcpy(zu_xarray_insertcellend(base->eventbox.get()), &address, sizeof(address));
    }
}

// ---- Textures ----

// The bar moves only when its 256th changes.
void progress(zu_twbwindow *w, const char *text, int i, int n)
{
    // An empty list would divide by zero below.
    if (n <= 0) return;
    // Compares this step with the one before. With n = 1000, i = 3 gives 0 both times and is
    // skipped, while i = 4 gives 1 after 0 and is drawn.
    if (i * 256 / n != (i * 256 - 256) / n) zu_winbox_progress(w, text, 0, i * 256 / n);
}

void closeprogress(zu_twbwindow *w, const char *text)
{
    // The loops end at i = n - 1, short of a full bar: with n = 10 the last value is 230. The bar
    // is pushed to 256 before it goes away.
    zu_winbox_progress(w, text, 0, 256);
    zu_winbox_uninstallprogress(w);
}

// Picture names come from level files: a name that climbs out of the
// folder, names another one or is rooted somewhere else is not looked up.
bool safepicturename(const char *name)
{
    if (name == nullptr || name[0] == 0) return false;
    // Two dots in a row are refused wherever they stand, so a name like a..b is turned down too.
    if (strchr(name, '/') != nullptr || strchr(name, '\\') != nullptr || strstr(name, "..") != nullptr) return false;
    // A colon catches drive prefixes such as C:x, which hold no slash.
    return strchr(name, ':') == nullptr;
}

// The picture read from the folder, null (with the warning) when it cannot
// be. path receives the path built.
zu_tbitmap *loadpicture(const char *folder, const char *name, char *path)
{
    // Starting from an empty path, a null or empty folder gives the bare name. The slash is added
    // just when something stands before it, as a leading one would mean the root.
    path[0] = 0;
    if (folder != nullptr) zu_str_copy(path, folder);
    if (path[0] != 0) zu_str_appendchar(path, '/');
    // Measured once the slash is in, this is the space left for the name, with the ending zero
    // kept free. For 512 bytes and a folder plus slash of 12 characters, 499 remain.
    const size_t room = ZU_STRSIZE - 1 - strlen(path);
    zu_str_append(path, name);
    zu_tbitmap *b = nullptr;
    // The path is built before this test so that the warning can show it. A name that does not fit
    // whole is not opened, since a cut path would name a different file.
    if (safepicturename(name) && strlen(name) <= room) b = zu_bitmap_loadall(path);
    if (b == nullptr) print("Warning, file not found: ", path);
    return b;
}

} // namespace

int zu_base_merge(zu_tbase *base, zu_tbase *other)
{
    // Merging a level into itself adds nothing: every name is there.
    if (base == nullptr || other == nullptr || base == other) return 0;
    assertedit(base);
    assertedit(other);
    mergemodels(base, other);
    mergeactors(base, other);
    mergelights(base, other);
    mergeshadows(base, other);
    mergebitmaps(base, other);
    mergepaths(base, other);
    mergeeventboxes(base, other);
    return 0;
}

int zu_base_importtexture(zu_tbase *base, const char *folder)
{
    if (base == nullptr) return 0;
    assertedit(base);
    tstr path;
    static const char worldtext[] = "Importing world3d textures...", basetext[] = "Importing base textures...";
    zu_winbox_printconsol("");
    zu_winbox_printconsol(worldtext);
    zu_twbwindow *w = zu_winbox_installprogress(-1, -1);
    zu_tworld3d *world = base->world.get();
    const int n = world == nullptr ? 0 : world->nbmaterial3d;
    for (int i = 0; i < n; i++) {
        progress(w, worldtext, i, n);
        zu_tmaterial3d &m = world->material3d[i];
        zu_tbitmap *old = m.bitmap.get();
        if (old == nullptr) continue;
        // Built here for the log line, which comes before the file is read; loadpicture builds the
        // same path anew.
        zu_str_copy(path, folder == nullptr ? "" : folder);
        if (path[0] != 0) zu_str_appendchar(path, '/');
        zu_str_append(path, old->name);
        print("Importing texture: ", path);
        zu_tbitmap *b = loadpicture(folder, old->name, path);
        // A picture that cannot be read leaves the old one in place, and the loop goes on with the
        // next.
        if (b == nullptr) continue;
        // The world finds its pictures by name: the record keeps its own.
        tstr name;
        zu_str_copy(name, old->name);
        // The old record stays at its address and takes in the new picture, so references to it
        // still hold. The other record is then given back with zu_mem_dealloc rather than
        // zu_bitmap_free, which releases the record alone and not what it refers to.
        zu_bitmap_merge(old, b);
        zu_mem_dealloc(b);
        zu_str_copy(old->name, name);
        zu_material3d_check(&m);
    }
    closeprogress(w, worldtext);
    zu_winbox_printconsol("");
    zu_winbox_printconsol(basetext);
    w = zu_winbox_installprogress(-1, -1);
    for (int i = 0; i < base->nbbitmap; i++) {
        progress(w, basetext, i, base->nbbitmap);
        zu_tmaterial3d *m = base->bitmap[i].get();
        zu_tbitmap *old = m == nullptr ? nullptr : m->bitmap.get();
        if (old == nullptr) continue;
        zu_tbitmap *b = loadpicture(folder, old->name, path);
        if (b == nullptr) continue;
        // The name must be taken over before the old record is freed. In this pass the material
        // gets a new bitmap record, whereas the world pass keeps the record and changes its
        // content.
        zu_str_copy(b->name, old->name);
        zu_bitmap_free(old);
        zu_material3d_setbitmap(m, b);
        print("Imported texture: ", path);
    }
    closeprogress(w, basetext);
    return 0;
}

int zu_base_optimizeanim(zu_tbase *base, int minimum)
{
    if (base == nullptr) return 0;
    zu_winbox_printconsol("Optimizing model animation...");
    for (int i = 0; i < base->nbmodel; i++) {
        zu_tmodel *model = base->model[i].get();
        print("Optimizing model animation: ", model->name);
        zu_winbox_showconsol(-1, -1);
        zu_tskin *skin = model->skin.get();
        if (skin == nullptr) continue;
        bool halved = false;
        for (int a = 0; a < skin->nbanim; a++) {
            const int size = skin->anim[a].size;
            // Sizes up to 2 are left whole whatever the minimum, and so is a size equal to it:
            // with a minimum of 20, an animation of size 21 is halved and one of size 20 gets the
            // warning.
            if (size > 2 && size > minimum) {
                zu_skin_optimizeanim(skin, a);
                halved = true;
                continue;
            }
            tstr index;
            zu_str_inttodec(index, a);
            print("Warning, invalid animation optimization found: ", index);
        }
        // Without this, running the tool on a model whose animations are too short to halve would
        // still slow it down.
        if (!halved) continue;
        // Half the frames at half the speed keep each animation's length.
        for (auto &level : skin->scn3d) {
            zu_tscn3d *scene = level.get();
            if (scene == nullptr) continue;
            // The shift drops a remainder, so a speed of 5 becomes 2.
            scene->cameraspeed >>= 1;
            scene->quaternspeed >>= 1;
            scene->morphspeed >>= 1;
        }
    }
    zu_winbox_printconsol("Operation done");
    zu_winbox_consol(-1, -1);
    return 0;
}

namespace {

void reducepicture(zu_tmaterial3d *m, int limit, int colours, bool dither)
{
    zu_tbitmap *b = m == nullptr ? nullptr : m->bitmap.get();
    if (b == nullptr) return;
    zu_winbox_printconsol(b->name);
    zu_bitmap_crunch(b, 0);
    // The width alone decides, and the result is limit by limit. A limit of 0 or less leaves the
    // size as it is.
    if (limit > 0 && b->sizex > limit) zu_bitmap_changesize(b, limit, limit);
    // Values outside 1 to 255 switch the colour reduction off, and the dithering with it.
    if (colours > 0 && colours <= 255) {
        // Copied after the resize and before the colour limit, so that the dither can compare
        // against the unreduced colours at the final size.
        zu_tbitmap *origin = dither ? zu_bitmap_copy(b) : nullptr;
        zu_bitmap_limitcolor(b, colours);
        if (origin != nullptr) {
            zu_bitmap_dither(b, origin);
            zu_bitmap_free(origin);
        }
    }
    // Runs last, when size and colours are final.
    zu_material3d_check(m);
}

} // namespace

int zu_base_optimizetexture(zu_tbase *base, int limit, int colours)
{
    if (base == nullptr) return 0;
    assertedit(base);
    zu_tfield *options = zu_sys_getfield();
    // Dithering is on unless the option exists and is 0: a missing key gives -1, and the passes
    // below test for anything but 0.
    const int dithering = zu_field_getkeyindex(options, "velkoran_dithering") < 0
                              ? -1
                              : zu_field_getnamedkeyint(options, "velkoran_dithering", 0);
    static const char worldtext[] = "Optimizing world3d textures...", basetext[] = "Optimizing base textures...";
    zu_winbox_printconsol("");
    zu_winbox_printconsol(worldtext);
    zu_twbwindow *w = zu_winbox_installprogress(-1, -1);
    zu_tworld3d *world = base->world.get();
    const int n = world == nullptr ? 0 : world->nbmaterial3d;
    for (int i = 0; i < n; i++) {
        progress(w, worldtext, i, n);
        reducepicture(&world->material3d[i], limit, colours, dithering != 0);
    }
    closeprogress(w, worldtext);
    zu_winbox_printconsol("");
    zu_winbox_printconsol(basetext);
    w = zu_winbox_installprogress(-1, -1);
    for (int i = 0; i < base->nbbitmap; i++) {
        progress(w, basetext, i, base->nbbitmap);
        reducepicture(base->bitmap[i].get(), limit, colours, dithering != 0);
    }
    closeprogress(w, basetext);
    return 0;
}

namespace {

// Deletes light index; script objects let go of every cell first, since
// the cells move.
void droplight(zu_tbase *base, int index)
{
    for (int i = 0; i < base->nblight; i++)
        zu_light_releaseparentclass(&base->light[i]);
    // The field has to go first: once the array has closed up, the same index names another light
    // or none.
    zu_field_free(base->light[index].field.get());
    zu_array_deletep32(base->nblight, base->light, index);
}

// The negated comparison also catches a NaN radius, besides zero and negative ones. Black counts
// as dark whatever its radius.
bool dark(const zu_tlight &l) { return !(l.radius > 0.0f) || (l.color[0] == 0 && l.color[1] == 0 && l.color[2] == 0); }

// Serves as two limits: a light with this radius or more is not merged away, though it can absorb
// others, and lights this far apart are not joined.
const float farthest = 327680.0f;

// The volume of the light's sphere, used as the weight of its colour. The weights enter as a
// ratio, so the constant factor cancels out.
double volume(float r) { return 4.0 * 3.14159 * (double)r * (double)r * (double)r / 3.0; }

} // namespace

int zu_base_optimizelight(zu_tbase *base, int maximum, float attenuation)
{
    if (base == nullptr || maximum < 0) return 0;
    assertedit(base);
    if (maximum == 0) {
        zu_base_freelight(base);
        return 0;
    }
    if (!(attenuation >= 1.0f)) attenuation = 1.0f; // also a NaN
    // As a divisor between 1 and 8, it lets a merged light add between its full radius and an
    // eighth of it to its partner.
    if (attenuation > 8.0f) attenuation = 8.0f;
    // The index stays put after a drop, because the next light has moved into this cell and the
    // count has shrunk.
    for (int i = 0; i < base->nblight;)
        if (dark(base->light[i]))
            droplight(base, i);
        else
            i++;
    // A round takes the smallest light that shares its flags with another, folds it into the
    // nearest such light and removes it. Lights without a partner stay, so the result can still
    // exceed the maximum.
    while (base->nblight > maximum) {
        // Fetched anew in each round, since droplight changes the array.
        zu_tlight *l = base->light.get();
        const int n = base->nblight;
        int candidate = -1;
        for (int i = 0; i < n; i++) {
            if (!(l[i].radius < farthest)) continue;
            if (candidate >= 0 && !(l[i].radius < l[candidate].radius)) continue;
            bool shared = false;
            // A light with flags of its own has no possible partner. Picking it because it is the
            // smallest would end the merging while other pairs remain.
            for (int j = 0; j < n && !shared; j++)
                shared = j != i && l[j].flags == l[i].flags;
            if (shared) candidate = i;
        }
        if (candidate < 0) break;
        const zu_tlight &c = l[candidate];
        int partner = -1;
        float nearest = farthest;
        for (int j = 0; j < n; j++) {
            if (j == candidate || l[j].flags != c.flags) continue;
            const float dx = l[j].firstpos[0] - c.firstpos[0], dy = l[j].firstpos[1] - c.firstpos[1];
            const float dz = l[j].firstpos[2] - c.firstpos[2];
            const float d = zu_driver_sqrt(dx * dx + dy * dy + dz * dz);
            if (d < nearest) {
                nearest = d;
                partner = j;
            }
        }
        // Lights with the same flags exist, but none is near enough. The next round would choose
        // the same candidate again, so the loop ends here.
        if (partner < 0) break;
        zu_tlight &p = l[partner];
        // In double: a far-reaching partner's cube does not fit a float.
        const double vc = volume(c.radius), vp = volume(p.radius);
        for (int k = 0; k < 3; k++) {
            // Radii of 200 and 100 weigh 8 to 1, so reds of 90 and 200 give (8 * 90 + 200) / 9,
            // about 102.2, stored as 102. The sum of weights is not zero, because dark lights were
            // dropped before.
            const double mixed = (vp * p.color[k] + vc * c.color[k]) / (vc + vp);
            p.color[k] = mixed >= 255.0 ? 255 : (int32_t)mixed;
        }
        // With a partner radius of 200, a candidate radius of 100 and an attenuation of 2, the
        // partner grows to 250. This must come before the drop, which moves the cells both
        // references point into.
        p.radius += c.radius / attenuation;
        droplight(base, candidate);
    }
    return 0;
}

int zu_base_scalelight(zu_tbase *base, float factor)
{
    if (base == nullptr) return 0;
    assertedit(base);
    // The factor is taken as given: 0 leaves radii of 0, which zu_base_optimizelight would later
    // drop as dark.
    for (int i = 0; i < base->nblight; i++)
        base->light[i].radius *= factor;
    return 0;
}
