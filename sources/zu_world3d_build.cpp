// Velkoran Zu worlds: a world out of one authored scene by the names of
// its objects. "sector_" roots start sectors, "portal_" objects pair up
// with the nearest one of another sector, "occluder_" and "antiportal_"
// objects turn into sphere and box occluders, "light_" markers go.
#include "zu_world3d.h"

#include "zu_driver.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_winbox.h"

#include <cstdio>
#include <cstring>

namespace {

const int RED = 0x8000;

// Only the object's name is folded to lower case, so the prefix has to be given in lower case:
// "Sector_A" matches "sector_". A shorter name fails at its terminating zero, so the loop does not
// read past it.
bool prefixed(const zu_tobj3d *o, const char *prefix)
{
    size_t n = strlen(prefix);
    for (size_t i = 0; i < n; i++) {
        char c = o->name[i];
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

void say(const char *text)
{
    zu_winbox_printconsol(text);
    zu_winbox_showconsol(-1, -1);
}

void saynumber(const char *text, int n)
{
    char line[96];
    snprintf(line, sizeof line, "%s%d", text, n);
    say(line);
}

void centre(const zu_tobj3d &o, float c[3])
{
    for (int a = 0; a < 3; a++)
        c[a] = o.pos[a] + o.spherepos[a];
}

// The root indices as they are now: linking and unlinking change the list.
int roots(zu_tscn3d *scene, int *out)
{
    // Out-of-range entries in the root list are dropped. The caller provides the room;
    // zu_world3d_build gives one cell per object and one spare.
    int n = 0;
    for (int i = 0; i < scene->nbroot; i++)
        if (scene->root[i] >= 0 && scene->root[i] < scene->nbobj3d) out[n++] = scene->root[i];
    return n;
}

void addsectornull(zu_tscn3d *scene)
{
    float x, y, z, r;
    zu_scn3d_calculatesphere(scene, &x, &y, &z, &r);
    // The sphere and the object count are both taken before the new object goes in, so it neither
    // enlarges its own hull nor gets linked to itself by the loop below.
    int others = scene->nbobj3d;
    int sector = zu_scn3d_insertobj3d(scene, "sector_null", x, y, z);
    zu_world3d_cubefaces(scene, sector, r);
    for (int i = 0; i < others; i++)
        if (scene->obj3d[i].parent < 0) zu_scn3d_linkobj3d(scene, i, sector);
}

// Every stray root joins the first sector object whose hull holds its
// centre, else the one whose centre is nearest.
void attachstrays(zu_tscn3d *scene, const int *root, int n)
{
    for (int k = 0; k < n; k++) {
        int i = root[k];
        if (prefixed(&scene->obj3d[i], "sector_")) continue;
        float c[3];
        centre(scene->obj3d[i], c);
        int into = -1, nearest = -1;
        float best = 0.0f;
        // The search stops at the first hull that holds the centre; until then it also keeps the
        // nearest sector as a fallback. Squared distances are enough for comparing: a stray at
        // x=10 between sector centres at 0 and 14 gets 100 and 16, so the second wins. On a tie
        // the earlier root stays.
        for (int j = 0; j < n && into < 0; j++) {
            zu_tobj3d &s = scene->obj3d[root[j]];
            if (!prefixed(&s, "sector_")) continue;
            // Both end points are the stray's centre, so this asks about one spot and not about a
            // movement.
            if (zu_obj3d_testcol3dinsidesrc(&s, c[0], c[1], c[2], c[0], c[1], c[2], 0) == 1) into = root[j];
            float d[3];
            centre(s, d);
            float dd = (d[0] - c[0]) * (d[0] - c[0]) + (d[1] - c[1]) * (d[1] - c[1]) + (d[2] - c[2]) * (d[2] - c[2]);
            if (nearest < 0 || dd < best) nearest = root[j], best = dd;
        }
        if (into < 0) into = nearest;
        if (into >= 0) zu_scn3d_linkobj3d(scene, i, into);
    }
}

// The sector object with its descendants, in a copy of the scene.
zu_tscn3d *cutsector(zu_tscn3d *scene, int sector)
{
    char line[128];
    snprintf(line, sizeof line, "Sector found: %s", scene->obj3d[sector].name);
    say(line);
    zu_twbwindow *bar = zu_winbox_installprogress(-1, -1);
    zu_winbox_progress(bar, "Creating sector...", 2, 0);
    zu_tscn3d *copy = zu_scn3d_copy(scene);
    zu_scn3d_setname(copy, scene->obj3d[sector].name);
    int n = copy->nbobj3d;
    // Going down from the last index keeps the indices still to be visited valid after a deletion.
    // Ancestry is asked of the untouched scene, because the copy loses objects on the way; this
    // needs both to number their objects alike.
    for (int i = n - 1; i >= 0; i--) {
        int value = (n - i) * 256 / n;
        // Progress runs in 256ths and is reported only when the value changes. With 512 objects
        // the first step gives 0 and is silent, the second goes from 0 to 1 and is shown.
        if (value != (n - i - 1) * 256 / n) zu_winbox_progress(bar, "Building sector...", 2, value);
        if (i != sector && zu_scn3d_isparentobj3d(scene, i, sector) == 0) zu_scn3d_deleteobj3d(copy, i);
    }
    zu_winbox_progress(bar, "Creating sector...", 2, 256);
    // The prefix test also reaches sector objects nested below the one being cut, not just that
    // one.
    for (int i = 0; i < copy->nbobj3d; i++)
        if (prefixed(&copy->obj3d[i], "sector_")) zu_scn3d_unlinkobj3d(copy, i);
    zu_scn3d_check(copy);
    zu_scn3d_sortobj3d(copy);
    zu_winbox_uninstallprogress(bar);
    return copy;
}

void buildoccluders(zu_tworld3d *world, int k)
{
    saynumber("Building occluders sector: ", k);
    zu_tscn3d *scene = world->sector[k].scene.get();
    // The index moves on only past objects that stay. After a deletion the same slot is looked at
    // again, since the next object has moved into it; o must not be used after that point.
    for (int i = 0; i < scene->nbobj3d;) {
        zu_tobj3d *o = &scene->obj3d[i];
        if (prefixed(o, "occluder_")) {
            say(o->name);
            float r = zu_obj3d_getsphere(o);
            zu_world3d_insertoccluder(world, k, ZU_WORLD3D_OCCLUDERSPHERE, o->pos[0], o->pos[1], o->pos[2], r, r, r, r);
        } else if (prefixed(o, "antiportal_")) {
            say(o->name);
            float lo[3], hi[3], h[3];
            zu_obj3d_calculatebox(o, &lo[0], &hi[0], &lo[1], &hi[1], &lo[2], &hi[2]);
            // The box goes in as its midpoint and half sizes, with half the diagonal as the radius
            // of the sphere around it. Corners (0,0,0) and (6,8,0) give centre (3,4,0), half sizes
            // 3, 4, 0 and radius 5.
            for (int a = 0; a < 3; a++)
                h[a] = (hi[a] - lo[a]) * 0.5f;
            zu_world3d_insertoccluder(world, k, ZU_WORLD3D_OCCLUDERBOX, (lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f,
                                      (lo[2] + hi[2]) * 0.5f, zu_driver_sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]),
                                      h[0], h[1], h[2]);
        } else {
            i++;
            continue;
        }
        zu_scn3d_deleteobj3d(scene, i);
    }
    zu_scn3d_check(scene);
    zu_scn3d_sortobj3d(scene);
}

void buildportals(zu_tworld3d *world, int l)
{
    saynumber("Building portals sector: ", l);
    zu_tworld3dsector *s = &world->sector[l];
    zu_tscn3d *scene = s->scene.get();
    for (int m = 0; m < scene->nbobj3d; m++) {
        const zu_tobj3d &p = scene->obj3d[m];
        if (!prefixed(&p, "portal_")) continue;
        int to = -1;
        float best = 0.0f;
        // The choice is made for each portal by itself, with no limit on distance; the partner's
        // own link is chosen when its sector has its turn. For a portal at x=0, one at 3 in sector
        // 1 scores 9 and one at 2 in sector 2 scores 4, so sector 2 is linked. On a tie the lower
        // sector stays. If no other sector has a portal, nothing is linked.
        for (int k = 0; k < world->nbsector; k++) {
            zu_tscn3d *other = world->sector[k].scene.get();
            for (int j = 0; k != l && other != nullptr && j < other->nbobj3d; j++) {
                const zu_tobj3d &q = other->obj3d[j];
                if (!prefixed(&q, "portal_")) continue;
                float dd = 0.0f;
                for (int a = 0; a < 3; a++)
                    dd += (q.pos[a] - p.pos[a]) * (q.pos[a] - p.pos[a]);
                if (to < 0 || dd < best) to = k, best = dd;
            }
        }
        if (to >= 0) zu_world3d_linksector(s, to, m);
    }
    if (s->nbportal == 0) {
        char line[96];
        snprintf(line, sizeof line, "zu_world3d_build() warning: no portal found in sector: %d", l);
        zu_winbox_printcolorconsol(line, RED);
        zu_winbox_showconsol(-1, -1);
    }
    zu_scn3d_check(scene);
    zu_scn3d_sortobj3d(scene);
}

} // namespace

// Takes over the scene: it is changed, cut up and freed here, so the caller must not use it
// afterwards. A null scene gives null and builds nothing.
zu_tworld3d *zu_world3d_build(const char *name, zu_tscn3d *scene)
{
    if (scene == nullptr) return nullptr;
    zu_tworld3d *world = zu_world3d_new(name);
    zu_scn3d_deleteoctree(scene);
    zu_scn3d_purgematerial3d(scene);
    zu_scn3d_check(scene);
    for (int i = scene->nbobj3d - 1; i >= 0; i--)
        if (prefixed(&scene->obj3d[i], "light_")) zu_scn3d_deleteobj3d(scene, i);
    zu_winbox_printconsol("");
    zu_winbox_printconsol("Building level");
    say("--------------");
    say("Building sectors...");
    // The spare cell keeps the request above zero bytes when the scene has no objects.
    int *root = static_cast<int *>(zu_mem_clearalloc((scene->nbobj3d + 1) * (int)sizeof(int)));
    int n = roots(scene, root);
    bool any = false;
    for (int k = 0; k < n && !any; k++)
        any = prefixed(&scene->obj3d[root[k]], "sector_");
    if (!any) {
        zu_mem_dealloc(root);
        addsectornull(scene);
        // The added sector object made the scene larger, so the list is allocated again for the
        // new count.
        root = static_cast<int *>(zu_mem_clearalloc((scene->nbobj3d + 1) * (int)sizeof(int)));
    } else {
        attachstrays(scene, root, n);
    }
    // Linked strays are no longer roots, so the list is read anew. Each sector is cut from its own
    // copy, which leaves the scene and these indices unchanged throughout the loop.
    n = roots(scene, root);
    for (int k = 0; k < n; k++)
        if (prefixed(&scene->obj3d[root[k]], "sector_")) zu_world3d_insertsector(world, cutsector(scene, root[k]));
    zu_mem_dealloc(root);
    zu_scn3d_free(scene);
    if (world->nbsector > 0) {
        // Occluders have to be finished in all sectors before the portals start: turning them into
        // occluders deletes objects and shifts indices, and buildportals hands an object index to
        // zu_world3d_linksector.
        for (int k = 0; k < world->nbsector; k++)
            buildoccluders(world, k);
        for (int l = 0; l < world->nbsector; l++)
            buildportals(world, l);
        say("Building octree...");
        zu_world3d_insertoctree(world);
        say("Checking world...");
        zu_world3d_check(world);
    }
    return world;
}
