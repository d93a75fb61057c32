// Velkoran Zu worlds: sectors, portals and occluders, the sector of a
// point, the per-sector object index, validation and whole-world tools.
#include "zu_world3d.h"

#include "zu_array.h"
#include "zu_driver.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_winbox.h"
#include "zu_xarray.h"

#include <cstdio>
#include <cstring>

namespace {

const int RED = 0x8000;

// The bounds check that the index-taking functions here share: null for a missing world, a
// negative index, one at or past nbsector, or an empty array. Callers turn that null into their
// own neutral answer.
zu_tworld3dsector *sectorat(zu_tworld3d *world, int index)
{
    if (world == nullptr || index < 0 || index >= world->nbsector || !world->sector) return nullptr;
    return &world->sector[index];
}

// A non-null result also proves that the world and the sector index are valid, which
// zu_world3d_getportalname relies on when it indexes the sector array directly.
tworld3dportal *portalat(zu_tworld3d *world, int sector, int portal)
{
    zu_tworld3dsector *s = sectorat(world, sector);
    if (s == nullptr || portal < 0 || portal >= s->nbportal || !s->portal) return nullptr;
    return &s->portal[portal];
}

// Root lists, portals and octree items all hold plain object numbers, which may be out of date;
// this check turns a bad one into null instead of an address outside the array.
zu_tobj3d *objectat(zu_tscn3d *scene, int index)
{
    if (scene == nullptr || index < 0 || index >= scene->nbobj3d || !scene->obj3d) return nullptr;
    return &scene->obj3d[index];
}

// The first portal of the sector towards link; -1 for none.
int findlink(const zu_tworld3dsector &s, int link)
{
    // zu_world3d_linksector refuses a second portal to the same sector, but portals read from a
    // file are not checked for that, so the lowest index wins.
    for (int i = 0; i < s.nbportal; i++)
        if (s.portal[i].link == link) return i;
    return -1;
}

void removelink(zu_tworld3dsector &s, int link)
{
    int i = findlink(s, link);
    if (i >= 0) zu_array_deletep32(s.nbportal, s.portal, i);
}

// Whether a root object's closed mesh holds the point.
bool rootsinside(zu_tscn3d *scene, float x, float y, float z)
{
    // Starting at -1 for a missing scene or root list skips the loop, so the answer is false
    // without a separate test. Otherwise the roots are tried from the last to the first.
    for (int r = (scene == nullptr || !scene->root) ? -1 : scene->nbroot - 1; r >= 0; r--) {
        zu_tobj3d *o = objectat(scene, scene->root[r]);
        if (o != nullptr && zu_obj3d_testcol3dinsidesrc(o, 0, 0, 0, x, y, z, -1) == 1) return true;
    }
    return false;
}

// The coarse fallback of zu_world3d_testsector: whether the point lies in the bounding sphere of a
// root object, around its position plus the sphere's offset.
bool rootsphere(zu_tscn3d *scene, float x, float y, float z)
{
    for (int r = (scene == nullptr || !scene->root) ? -1 : scene->nbroot - 1; r >= 0; r--) {
        zu_tobj3d *o = objectat(scene, scene->root[r]);
        if (o == nullptr) continue;
        float d[3] = {x - (o->pos[0] + o->spherepos[0]), y - (o->pos[1] + o->spherepos[1]),
                      z - (o->pos[2] + o->spherepos[2])};
        // Squares are compared to save the root, and the surface counts as inside: with radius 5,
        // a point off by (3, 4, 0) gives 25 <= 25 and is held.
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= o->sphere * o->sphere) return true;
    }
    return false;
}

// Octree questions about a sector scene's objects: the item number is the
// object index; an object's box is its sphere centre plus and minus its
// half sizes.
void *octreeinsert(float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius, int *id, void *user,
                   int mode)
{
    // The three size pointers are not tested, so the caller must supply them in each mode. They
    // carry the node's half sizes in and the answer out.
    if (radius == nullptr || id == nullptr) return nullptr;
    auto *scene = static_cast<zu_tscn3d *>(user);
    const float c[3] = {cx, cy, cz};
    float *s[3] = {sx, sy, sz};
    // The search begins at *id, with a negative number taken as 0, and stops at the first object
    // that fits. The caller can go on by passing the found number plus one.
    if (mode == zu_octree_callbackparamnode) {
        for (int i = *id < 0 ? 0 : *id; i < scene->nbobj3d; i++) {
            zu_tobj3d &o = scene->obj3d[i];
            float e[3];
            bool fits = true;
            for (int a = 0; a < 3 && fits; a++) {
                float d = o.pos[a] + o.spherepos[a] - c[a];
                // The farthest reach of the object from the node's centre on this axis. With the
                // node at 0 and half size 10, an object at -4 with half size 3 reaches 7 and fits;
                // one at 8 reaches 11 and does not.
                e[a] = (d < 0 ? -d : d) + o.size[a];
                fits = e[a] <= *s[a];
            }
            if (!fits) continue;
            *id = i;
            // The node's half sizes are overwritten only after all three axes have passed, so a
            // rejected object leaves them intact for the next one. The radius is the length of the
            // reaches, measured from the node's centre.
            for (int a = 0; a < 3; a++)
                *s[a] = e[a];
            *radius = zu_driver_sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
            return &o;
        }
        return nullptr;
    }
    zu_tobj3d *o = objectat(scene, *id);
    if (o == nullptr) return nullptr;
    // Here the size pointers carry a position out, the centre of the object's sphere; the radius
    // is left untouched.
    if (mode == zu_octree_callbackparamposition) {
        for (int a = 0; a < 3; a++)
            *s[a] = o->pos[a] + o->spherepos[a];
        return o;
    }
    if (mode == zu_octree_callbackparamsize) {
        for (int a = 0; a < 3; a++)
            *s[a] = o->size[a];
        *radius = zu_driver_sqrt(o->size[0] * o->size[0] + o->size[1] * o->size[1] + o->size[2] * o->size[2]);
        return o;
    }
    return nullptr;
}

// The node request's test of octreeinsert for many objects at once, so
// that the build judges a node's objects against all its candidates
// without a search per object.
void octreefit(const float *c, const float *s, int nbbox, const int32_t *numbers, int n, uint32_t *fit, void *user)
{
    auto *scene = static_cast<zu_tscn3d *>(user);
    for (int i = 0; i < n; i++) {
        uint32_t m = 0;
        // A number outside the scene keeps an empty mask, which means that it fits no candidate.
        if (numbers[i] >= 0 && numbers[i] < scene->nbobj3d) {
            const zu_tobj3d &o = scene->obj3d[numbers[i]];
            // One bit stands for each candidate box, so no more than 32 can be judged in one call,
            // and a shift by 32 would be undefined.
            for (int j = 0; j < nbbox && j < 32; j++) {
                bool fits = true;
                for (int a = 0; a < 3 && fits; a++) {
                    float d = o.pos[a] + o.spherepos[a] - c[3 * j + a];
                    // This must stay the same comparison as in octreeinsert, touching borders
                    // included, or the two ways of asking would place the same object differently.
                    fits = (d < 0 ? -d : d) + o.size[a] <= s[3 * j + a];
                }
                // Bit j stands for box j: an object that fits boxes 0 and 2 but not 1 gets the
                // mask 5.
                if (fits) m |= 1u << j;
            }
        }
        fit[i] = m;
    }
}

// Object n of the sector scene; numbers outside it stay unresolved, which
// the walk never visits.
void *objectpointer(int number, void *user) { return objectat(static_cast<zu_tscn3d *>(user), number); }

void printnumber(const char *text, int n)
{
    char line[64];
    snprintf(line, sizeof line, "%s%d", text, n);
    zu_winbox_printconsol(line);
    zu_winbox_showconsol(-1, -1);
}

} // namespace

// The octree gets addresses inside scene->obj3d, which hold only while that array stays where it
// is. The loader calls this once its sectors are complete, and zu_world3d_check after each scene's
// check.
void zu_world3d_relinkoctree(zu_tworld3d *world, int sector)
{
    zu_tworld3dsector *s = sectorat(world, sector);
    if (s != nullptr) zu_octree_updatepointer(&s->octree, objectpointer, s->scene.get());
}

int zu_world3d_insertsector(zu_tworld3d *world, zu_tscn3d *scene)
{
    if (world == nullptr || scene == nullptr) return -1;
    int at = world->nbsector;
    // Adding at the end leaves the existing indices as they are, so portal links and camerasector
    // need no change.
    zu_tworld3dsector *s = zu_array_insertp32(world->nbsector, world->sector, at);
    // A zeroed cell is a valid empty sector: no portals, no occluder array and an empty octree.
    // The scene handle must therefore be set after this and not before.
    memset(s, 0, sizeof(*s));
    zu_p32set(s->scene, scene);
    zu_scn3d_purgematerial3d(scene);
    zu_world3d_updatescn3d(world, scene);
    return at;
}

void zu_world3d_deletesector(zu_tworld3d *world, int index)
{
    zu_tworld3dsector *s = sectorat(world, index);
    if (s == nullptr) return;
    // What the sector holds must go before its cell does, since the cells above move down
    // afterwards and s would then name another sector.
    zu_world3d_freescn3d(world, s->scene.get());
    // zu_world3d_freescn3d received only the raw pointer, so the handle in the cell has to be
    // cleared here.
    s->scene.address = 0;
    zu_array_freep32(s->nbportal, s->portal);
    zu_octree_deleteall(&s->octree);
    if (s->occluder) zu_xarray_free(s->occluder.get());
    s->occluder.address = 0;
    zu_array_deletep32(world->nbsector, world->sector, index);
    // Links keep naming the same sectors: into the gone one they go, above
    // it they come down with the cells.
    for (int i = 0; i < world->nbsector; i++) {
        zu_tworld3dsector &o = world->sector[i];
        // Going backwards, a deletion moves only portals that have already been looked at. When
        // sector 2 is deleted, links to 2 vanish, a link to 3 becomes 2 and a link to 1 stays.
        for (int p = o.nbportal - 1; p >= 0; p--) {
            if (o.portal[p].link == index)
                zu_array_deletep32(o.nbportal, o.portal, p);
            else if (o.portal[p].link > index)
                o.portal[p].link--;
        }
    }
    // The camera's sector follows the same renumbering, except that losing the sector itself gives
    // -1, for no current sector.
    if (world->camerasector == index)
        world->camerasector = -1;
    else if (world->camerasector > index)
        world->camerasector--;
}

int zu_world3d_getnbsector(zu_tworld3d *world) { return world == nullptr ? 0 : world->nbsector; }

zu_tworld3dsector *zu_world3d_getindexedsector(zu_tworld3d *world, int index) { return sectorat(world, index); }

zu_tworld3dsector *zu_world3d_getnamedsector(zu_tworld3d *world, const char *name)
{
    if (world == nullptr || name == nullptr) return nullptr;
    for (int i = 0; i < world->nbsector; i++) {
        // A sector has no name of its own here; it is found by the name of its scene, and the
        // first match wins. Sectors without a scene are passed over.
        zu_tscn3d *scene = world->sector[i].scene.get();
        if (scene != nullptr && zu_str_cmpcase(scene->name, name) == 0) return &world->sector[i];
    }
    return nullptr;
}

int zu_world3d_getsectorindex(zu_tworld3d *world, zu_tworld3dsector *sector)
{
    if (world == nullptr || sector == nullptr) return 0;
    // The search compares addresses, so only a pointer into this world's array is found. The
    // answer for anything else is 0, which is also the index of the first sector.
    for (int i = 0; i < world->nbsector; i++)
        if (&world->sector[i] == sector) return i;
    return 0;
}

void zu_world3d_linksector(zu_tworld3dsector *sector, int link, int object)
{
    // A link that exists already is kept with its old object; to change the object, unlink first.
    // The link is one-way, and neither number is checked here, which is left to zu_world3d_check.
    if (sector == nullptr || findlink(*sector, link) >= 0) return;
    tworld3dportal *p = zu_array_insertp32(sector->nbportal, sector->portal, sector->nbportal);
    p->flags = 0;
    p->link = link;
    p->object = object;
}

void zu_world3d_unlinksector(zu_tworld3dsector *sector, int link)
{
    if (sector != nullptr) removelink(*sector, link);
}

zu_tscn3d *zu_world3d_getsectorscn3d(zu_tworld3dsector *sector)
{
    return sector == nullptr ? nullptr : sector->scene.get();
}

// Finds the sector of a point in steps from exact to coarse, with the caller's last known sector
// as the hint. Where the closed meshes of sectors 1 and 4 both hold the point, hint 1 gives 1,
// while hint -1 gives 4 because the rest are tried from the last down.
int zu_world3d_testsector(zu_tworld3d *world, int hint, float x, float y, float z)
{
    if (world == nullptr) return -1;
    zu_tworld3dsector *h = hint == -1 ? nullptr : sectorat(world, hint);
    if (h != nullptr && rootsinside(h->scene.get(), x, y, z)) return hint;
    for (int i = world->nbsector - 1; i >= 0; i--)
        if (i != hint && rootsinside(world->sector[i].scene.get(), x, y, z)) return i;
    // Spheres count only after every mesh has failed. Without a hint any sector may match by its
    // sphere; with one, only the hinted sector may, so a point outside all meshes does not jump to
    // a different sector.
    if (hint == -1) {
        for (int i = world->nbsector - 1; i >= 0; i--)
            if (rootsphere(world->sector[i].scene.get(), x, y, z)) return i;
    } else if (h != nullptr && rootsphere(h->scene.get(), x, y, z)) {
        return hint;
    }
    return -1;
}

int zu_world3d_getcurrentsector(zu_tworld3d *world) { return world == nullptr ? -1 : world->camerasector; }

int zu_world3d_issectorrendered(zu_tworld3d *world, int sector)
{
    if (world == nullptr) return 0;
    // Sector -1, the value for no sector, counts as rendered, so things outside every sector are
    // not held back. Yes is 2 here and not 1.
    if (sector == -1) return 2;
    zu_tworld3dsector *s = sectorat(world, sector);
    return s != nullptr && (s->flags & ZU_WORLD3D_SECTORRENDERED) ? 2 : 0;
}

int zu_world3d_issectorlinked(zu_tworld3d *world, int a, int b)
{
    // Equal or out-of-range indices count as linked; the portals are searched only for two
    // different, existing sectors. That search goes from a to b, so swapping the arguments can
    // change the answer.
    if (world == nullptr || a < 0 || b < 0 || a >= world->nbsector || b >= world->nbsector || a == b) return 1;
    return findlink(world->sector[a], b) >= 0 ? 1 : 0;
}

void zu_world3d_getsectorlastportalparam(zu_tworld3d *world, int sector, float *x, float *y, float *z, float *radius)
{
    zu_tworld3dsector *s = sectorat(world, sector);
    float *out[4] = {x, y, z, radius};
    // Null outputs are skipped, so a caller can ask for only some of the values. Without a valid
    // sector the others are set to zero and not left as they were.
    for (int k = 0; k < 4; k++)
        if (out[k] != nullptr) *out[k] = s == nullptr ? 0.0f : s->window[k];
}

int zu_world3d_getnbportal(zu_tworld3d *world, int sector)
{
    zu_tworld3dsector *s = sectorat(world, sector);
    return s == nullptr ? 0 : s->nbportal;
}

int zu_world3d_getnamedportal(zu_tworld3d *world, int sector, const char *name)
{
    zu_tworld3dsector *s = sectorat(world, sector);
    if (s == nullptr || name == nullptr) return -1;
    for (int i = 0; i < s->nbportal; i++) {
        // A portal is named after the object it refers to in the sector's own scene. A portal
        // whose object number is out of range is skipped and does not end the search.
        zu_tobj3d *o = objectat(s->scene.get(), s->portal[i].object);
        if (o != nullptr && zu_str_cmpcase(o->name, name) == 0) return i;
    }
    return -1;
}

zu_tobj3d *zu_world3d_getportalname(zu_tworld3d *world, int sector, int portal)
{
    tworld3dportal *p = portalat(world, sector, portal);
    // The result is the portal's object, not a string. The object number is checked again, as it
    // may no longer match the scene.
    return p == nullptr ? nullptr : objectat(world->sector[sector].scene.get(), p->object);
}

int zu_world3d_getportallink(zu_tworld3d *world, int sector, int portal)
{
    tworld3dportal *p = portalat(world, sector, portal);
    // A missing portal gives 0, which is also a valid sector index, so callers that must tell them
    // apart have to check the portal index against zu_world3d_getnbportal first.
    return p == nullptr ? 0 : p->link;
}

void zu_world3d_lockportal(zu_tworld3d *world, int sector, int portal)
{
    tworld3dportal *p = portalat(world, sector, portal);
    // The lock lives only in memory: the file holds just link and object for a portal, and loading
    // sets its flags to 0.
    if (p != nullptr) p->flags |= ZU_WORLD3D_PORTALLOCKED;
}

void zu_world3d_unlockportal(zu_tworld3d *world, int sector, int portal)
{
    tworld3dportal *p = portalat(world, sector, portal);
    if (p != nullptr) p->flags &= ~ZU_WORLD3D_PORTALLOCKED;
}

int zu_world3d_isportallocked(zu_tworld3d *world, int sector, int portal)
{
    tworld3dportal *p = portalat(world, sector, portal);
    return p != nullptr && (p->flags & ZU_WORLD3D_PORTALLOCKED) ? 1 : 0;
}

tworld3doccluder *zu_world3d_getindexedoccluder(zu_tworld3d *world, int sector, int occluder)
{
    zu_tworld3dsector *s = sectorat(world, sector);
    if (s == nullptr || !s->occluder || occluder < 0) return nullptr;
    return static_cast<tworld3doccluder *>(zu_xarray_getcell(s->occluder.get(), occluder, 0));
}

tworld3doccluder *zu_world3d_insertoccluder(zu_tworld3d *world, int sector, int type, float x, float y, float z,
                                            float radius, float hx, float hy, float hz)
{
    zu_tworld3dsector *s = sectorat(world, sector);
    if (s == nullptr) return nullptr;
    // The array is made on the first insertion, so sectors without occluders carry none. The
    // readers above treat its absence as a count of zero.
    if (!s->occluder) zu_p32set(s->occluder, zu_xarray_newarray((int)sizeof(tworld3doccluder)));
    auto *o = static_cast<tworld3doccluder *>(zu_xarray_insertcellend(s->occluder.get()));
    if (o == nullptr) return nullptr;
    memset(o, 0, sizeof(*o));
    // The type is stored as given, without a check. The loader passes spheres from older files
    // with all three half sizes equal to the radius.
    o->type = type;
    o->pos[0] = x, o->pos[1] = y, o->pos[2] = z;
    o->radius = radius;
    o->size[0] = hx, o->size[1] = hy, o->size[2] = hz;
    return o;
}

int zu_world3d_getnboccluder(zu_tworld3d *world, int sector)
{
    zu_tworld3dsector *s = sectorat(world, sector);
    return s == nullptr || !s->occluder ? 0 : zu_xarray_getnbcell(s->occluder.get());
}

int zu_world3d_getoccludertype(zu_tworld3d *world, int sector, int occluder)
{
    tworld3doccluder *o = zu_world3d_getindexedoccluder(world, sector, occluder);
    return o == nullptr ? 0 : o->type;
}

void zu_world3d_getoccluderpos(zu_tworld3d *world, int sector, int occluder, float *x, float *y, float *z)
{
    tworld3doccluder *o = zu_world3d_getindexedoccluder(world, sector, occluder);
    float *out[3] = {x, y, z};
    for (int a = 0; a < 3; a++)
        if (out[a] != nullptr) *out[a] = o == nullptr ? 0.0f : o->pos[a];
}

float zu_world3d_getoccluderradius(zu_tworld3d *world, int sector, int occluder)
{
    tworld3doccluder *o = zu_world3d_getindexedoccluder(world, sector, occluder);
    return o == nullptr ? 0.0f : o->radius;
}

void zu_world3d_getoccludersize(zu_tworld3d *world, int sector, int occluder, float *hx, float *hy, float *hz)
{
    tworld3doccluder *o = zu_world3d_getindexedoccluder(world, sector, occluder);
    float *out[3] = {hx, hy, hz};
    for (int a = 0; a < 3; a++)
        if (out[a] != nullptr) *out[a] = o == nullptr ? 0.0f : o->size[a];
}

void zu_world3d_deleteoctree(zu_tworld3d *world)
{
    if (world == nullptr) return;
    for (int i = 0; i < world->nbsector; i++) {
        // Each sector has two indexes: its own octree over the scene's objects and those kept by
        // the scene itself. Both have to go together.
        zu_octree_deleteall(&world->sector[i].octree);
        zu_scn3d_deleteoctree(world->sector[i].scene.get());
    }
}

void zu_world3d_insertoctree(zu_tworld3d *world)
{
    if (world == nullptr) return;
    // The old octrees must be released first, because the new record is later assigned over the
    // sector's old one without freeing it.
    zu_world3d_deleteoctree(world);
    for (int i = 0; i < world->nbsector; i++) {
        zu_tworld3dsector &s = world->sector[i];
        zu_tscn3d *scene = s.scene.get();
        if (scene == nullptr) continue;
        zu_scn3d_insertoctree(scene);
        float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        bool any = false;
        for (int k = 0; k < scene->nbobj3d; k++) {
            const zu_tobj3d &o = scene->obj3d[k];
            // Objects with rotation or morph keys do not widen the box that the octree is built
            // on.
            if (o.nbquatern > 0 || o.nbmorph > 0) continue;
            for (int a = 0; a < 3; a++) {
                float c = o.pos[a] + o.spherepos[a];
                // The first object sets both bounds outright; otherwise the zeros above would pull
                // the origin into the box. A single object at 10 with half size 2 gives 8 to 12,
                // not 0 to 12.
                if (!any || c - o.size[a] < lo[a]) lo[a] = c - o.size[a];
                if (!any || c + o.size[a] > hi[a]) hi[a] = c + o.size[a];
            }
            any = true;
        }
        // The builder wants a centre and half sizes: bounds of -2 and 6 give centre 2 and half
        // size 4. If no object counted, the box is a point at the origin.
        zu_toctree *built = zu_octree_newfit((lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f,
                                             (lo[2] + hi[2]) * 0.5f, (hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f,
                                             (hi[2] - lo[2]) * 0.5f, 1.0f, octreeinsert, octreefit, scene);
        // The record's content moves into the sector; the record itself goes.
        if (built != nullptr) {
            s.octree = *built;
            zu_mem_dealloc(built);
        }
    }
}

void zu_world3d_check(zu_tworld3d *world)
{
    if (world == nullptr) return;
    for (int i = 0; i < world->nbsector; i++) {
        zu_tworld3dsector &s = world->sector[i];
        zu_scn3d_check(s.scene.get());
        // Counted after the scene's own check, so that portals are judged against the objects the
        // scene has now.
        int objects = zu_scn3d_getnbobj3d(s.scene.get());
        int p = 0;
        while (p < s.nbportal) {
            int link = s.portal[p].link;
            int before = s.nbportal;
            char line[96];
            snprintf(line, sizeof line, "zu_world3d_check(): Invalid portal removed in sector: %d", i);
            // The link must be tested before the object, since the branch below uses it to index
            // the sector array.
            if (link < 0 || link >= world->nbsector) {
                removelink(s, link);
                zu_winbox_printcolorconsol(line, 0);
                zu_winbox_showconsol(-1, -1);
            } else if (s.portal[p].object < 0 || s.portal[p].object >= objects) {
                // The portal leading back goes too, so that the other sector is not left with a
                // one-way link. For a sector linked to itself this step is skipped, as it would
                // take out a portal twice.
                if (link != i) removelink(world->sector[link], i);
                removelink(s, link);
                zu_winbox_printcolorconsol(line, RED);
                zu_winbox_showconsol(-1, -1);
            }
            // A removal brings the next portal into this place.
            if (s.nbportal == before) p++;
        }
        zu_world3d_relinkoctree(world, i);
    }
    zu_world3d_sortmaterial3d(world);
}

zu_tscn3d *zu_world3d_converttoscn3d(zu_tworld3d *world)
{
    if (world == nullptr || world->nbsector <= 0) return nullptr;
    zu_twbwindow *bar = zu_winbox_installprogress(-1, -1);
    const char *text = "Converting world3d to scn3d...";
    zu_winbox_progress(bar, text, 2, 0);
    // The copy of sector 0 is the base that the rest are merged into, so the world's own scenes
    // stay unchanged. The caller receives this new scene, and the world keeps no handle to it.
    zu_tscn3d *scene = zu_scn3d_copy(world->sector[0].scene.get());
    int n = world->nbsector;
    for (int i = 1; i < n; i++) {
        zu_tscn3d *copy = zu_scn3d_copy(world->sector[i].scene.get());
        zu_scn3d_mergescn3d(scene, copy);
        zu_scn3d_free(copy);
        int value = i * 256 / n;
        // The bar is redrawn only when its value changes. With 1000 sectors, i from 1 to 3 still
        // gives 0, and i = 4 gives the first step to 1.
        if (value != (i - 1) * 256 / n) zu_winbox_progress(bar, text, 2, value);
    }
    zu_winbox_progress(bar, text, 2, 256);
    zu_winbox_uninstallprogress(bar);
    return scene;
}

void zu_world3d_printstatus(zu_tworld3d *world)
{
    if (world == nullptr) {
        zu_winbox_printconsol("No world3d in memory");
        zu_winbox_showconsol(-1, -1);
        return;
    }
    zu_winbox_printconsol("");
    zu_winbox_printconsol("World3d status");
    zu_winbox_printconsol("--------------");
    tstr line;
    snprintf(line, sizeof line, "World3d name:%s", world->name);
    zu_winbox_printconsol(line);
    zu_winbox_showconsol(-1, -1);
    // The number printed is the length of the world's material list.
    printnumber("Nb textures:", world->nbmaterial3d);
    int objects = 0, faces = 0, triangles = 0, points = 0;
    for (int i = 0; i < world->nbsector; i++) {
        zu_tscn3d *scene = world->sector[i].scene.get();
        for (int k = 0; k < zu_scn3d_getnbobj3d(scene); k++) {
            zu_tobj3d *o = &scene->obj3d[k];
            objects++;
            faces += o->nbface;
            triangles += zu_obj3d_getnbtriangle(o);
            points += o->nbpoint;
        }
    }
    printnumber("Total objects:", objects);
    printnumber("Total faces:", faces);
    printnumber("Total triangles:", triangles);
    printnumber("Total vertexs:", points);
    printnumber("Nb sector:", world->nbsector);
    for (int i = 0; i < world->nbsector; i++) {
        zu_tworld3dsector &s = world->sector[i];
        zu_tscn3d *scene = s.scene.get();
        int at = snprintf(line, sizeof line, "  world3dsector %d %s link: ", i, scene == nullptr ? "" : scene->name);
        // snprintf returns the length the text would have had, so at can pass the end of the
        // buffer once the line is full; the loop then stops before the remaining size would wrap.
        // Each pair is object, then target sector: 12/3 leads through object 12 to sector 3.
        for (int p = 0; p < s.nbportal && at >= 0 && at < (int)sizeof line; p++)
            at += snprintf(line + at, sizeof line - (size_t)at, "%d/%d ", s.portal[p].object, s.portal[p].link);
        zu_winbox_printconsol(line);
        zu_winbox_showconsol(-1, -1);
    }
}
