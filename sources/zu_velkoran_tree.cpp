// Velkoran Zu kernel: the desktop's project tree. One walk over the base
// editor's objects yields the rows in order; the drawing prints the rows
// inside the tree box and only counts the others, and a click walks the
// same rows to the one under the pointer and acts on it (heading toggles,
// property windows, pop-up menus of commands).
#include "zu_velkoran.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_light.h"
#include "zu_material3d.h"
#include "zu_model.h"
#include "zu_mouse.h"
#include "zu_obj3d.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_sound.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_wextools.h"
#include "zu_winbox.h"
#include "zu_winbox_texteditor.h"
#include "zu_world3d.h"

#include <cstdio>
#include <cstring>

namespace {

// Height of a text row in pixels. The printing, the number of visible rows and the conversion from
// click to row all use it, so the drawn rows and the clickable rows stay aligned.
constexpr int ROWHEIGHT = 12;
// Longest text a row can hold, leaving one place in the buffer for the terminating zero.
constexpr int TEXTLIMIT = ZU_STRSIZE - 1;

// Item rows that have actions; the others (sectors, objects, portals,
// occluders, world and scene materials) are ITEMNONE.
enum titem {
    // The values index itemaction, so a new kind of row needs its entry there at the same
    // position. ITEMNB stays last because it gives that table its size.
    ITEMNONE,
    ITEMBASIC,
    ITEMBASENAME,
    ITEMBASEMATERIAL,
    ITEMMODEL,
    ITEMACTOR,
    ITEMLIGHT,
    ITEMSHADOW,
    ITEMBUNDLE,
    ITEMBITMAP,
    ITEMEVENTBOX,
    ITEMPATH,
    ITEMPATHFIND,
    ITEMWORLDNAME,
    ITEMSCENENAME,
    ITEMNB
};

// Indexed by heading id, so the order here has to be that of the ZU_VELKORAN_TREE* constants. The
// order on screen comes from run(), which yields the base's models before its actors. Name,
// Material, Sector and others repeat because the base, the world and the scene have separate
// headings.
const char *const headingname[ZU_VELKORAN_TREENBHEADING] = {
    "Project", "Basic",    "Base",     "Name",   "Material", "Sector",   "Object", "Portal",   "Occluder", "Actor",
    "Model",   "Light",    "Shadow",   "Bundle", "Bitmap",   "Eventbox", "Path",   "Pathfind", "World",    "Name",
    "Material", "Sector",  "Object",   "Portal", "Occluder", "Scene",    "Name",   "Material", "Object",
};

// Replaces a null name. An empty name is passed through and gives a row with its indent only.
const char *named(const char *name) { return name != nullptr ? name : "No name"; }

// Appends to a row text, cut at the string size.
void add(char *out, const char *text)
{
    // Appending starts at the present terminator, so out must already hold a terminated string;
    // set() sees to that by clearing it first.
    size_t n = strlen(out);
    // Stopping at TEXTLIMIT keeps the last byte free for the terminator. If the text is already
    // full, nothing is copied and the terminator is written again where it was.
    while (*text != 0 && n < (size_t)TEXTLIMIT)
        out[n++] = *text++;
    out[n] = 0;
}

// Builds a text from up to four parts. None of the parts may point into out, because out is
// emptied before they are read.
void set(char *out, const char *a, const char *b = "", const char *c = "", const char *d = "")
{
    out[0] = 0;
    add(out, a);
    add(out, b);
    add(out, c);
    add(out, d);
}

const char *scenename(zu_tscn3d *scene) { return scene != nullptr ? named(zu_scn3d_getname(scene)) : "No name"; }

// The scene that belongs to a sector, by the sector's index in the world. The callers expect that
// it can be null: the name then reads "No name" and no child rows follow.
zu_tscn3d *sectorscene(zu_tworld3d *world, int sector)
{
    return zu_world3d_getsectorscn3d(zu_world3d_getindexedsector(world, sector));
}

const char *objectname(zu_tobj3d *object) { return object != nullptr ? named(zu_obj3d_getname(object)) : "No name"; }

// A material is shown under the name of its bitmap. A null material, a material without a bitmap
// and a bitmap with a null name all give "No name".
const char *materialname(zu_tmaterial3d *material)
{
    zu_tbitmap *picture = material != nullptr ? zu_material3d_getbitmap(material) : nullptr;
    return picture != nullptr ? named(zu_bitmap_getname(picture)) : "No name";
}

const char *modelname(zu_tmodel *model) { return model != nullptr ? named(zu_model_getname(model)) : "No name"; }

// One row as the walk hands it to its visitor.
struct trow {
    int heading = -1; // ZU_VELKORAN_TREE* of a heading row, -1 for an item row
    int item = ITEMNONE;
    int index = -1; // the object's index within its list
    tstr text = "";
};

// The walk over the rows. Rows in [first, last) get their text and are
// visited; the others are only counted, whole lists at a time.
class twalk {
  public:
    // Set by the caller before run(). The range is half open and numbered over the expanded rows
    // from 0: first 7 and last 10 visit rows 7, 8 and 9.
    int first = 0, last = 0;
    // It grows for unvisited rows as well, so after a walk that was not ended it is the length of
    // the whole tree as currently expanded.
    int row = 0;       // rows counted
    bool done = false; // a visitor ends the walk

    virtual ~twalk() = default;
    // Gets the row's number in the whole tree, not its line in the box. The row object is reused
    // for the next row, so a visitor must not keep the reference.
    virtual void visit(int number, const trow &r) = 0;

    // Emits the rows in screen order. A sub-heading appears when its parent is open, and its list
    // when it is open itself. Closing a parent leaves the flags of its children alone, so they
    // come back as they were. The pointers to the base, world and scene are fetched once at the
    // start.
    void run()
    {
        tvelkoran &v = ptr_tvelkoran;
        zu_tbase *base = zu_baseed_getptrbase();
        zu_tworld3d *bworld = base != nullptr ? zu_base_getworld3d(base) : nullptr;
        zu_tworld3d *world = zu_baseed_getptrworld3d();
        zu_tscn3d *scene = zu_baseed_getptrscn3d();
        // Reads the flag at the moment of the call, so a toggle made by a visitor already counts
        // for the rest of the same walk.
        auto open = [&](int h) { return v.treeexpand[h] != 0; };

        heading(ZU_VELKORAN_TREEPROJECT, false);
        if (open(ZU_VELKORAN_TREEPROJECT)) {
            heading(ZU_VELKORAN_TREEBASIC, true);
            if (open(ZU_VELKORAN_TREEBASIC))
                list(zu_baseed_getnbbasic(), ITEMBASIC, [](int i, char *out) {
                    set(out, "    ", named(zu_winbox_texteditorgetname(zu_baseed_getindexedbasic(i))));
                });
        }

        heading(ZU_VELKORAN_TREEBASE, false);
        if (open(ZU_VELKORAN_TREEBASE)) {
            // The materials, sectors, objects, portals and occluders come from the base's world,
            // so they need both pointers. The other base lists need the base alone. The headings
            // are shown in either case, with nothing below them.
            const bool geometry = base != nullptr && bworld != nullptr;
            heading(ZU_VELKORAN_TREEBASENAME, true);
            if (open(ZU_VELKORAN_TREEBASENAME) && base != nullptr)
                list(1, ITEMBASENAME, [base](int, char *out) { set(out, "    ", named(zu_base_getname(base))); });
            heading(ZU_VELKORAN_TREEBASEMATERIAL, true);
            // The base's materials get an item kind with actions. The world's materials further
            // down pass ITEMNONE and do not react to clicks.
            if (open(ZU_VELKORAN_TREEBASEMATERIAL) && geometry) materials(bworld, ITEMBASEMATERIAL);
            heading(ZU_VELKORAN_TREEBASESECTOR, true);
            if (open(ZU_VELKORAN_TREEBASESECTOR) && geometry) sectors(bworld);
            heading(ZU_VELKORAN_TREEBASEOBJECT, true);
            // Two groups under one heading: first the objects of the sectors, then those of the
            // models. Both count towards the row numbers in this order.
            if (open(ZU_VELKORAN_TREEBASEOBJECT) && geometry) {
                sectorobjects(bworld);
                modelobjects(base);
            }
            heading(ZU_VELKORAN_TREEBASEPORTAL, true);
            if (open(ZU_VELKORAN_TREEBASEPORTAL) && geometry) portals(bworld);
            heading(ZU_VELKORAN_TREEBASEOCCLUDER, true);
            if (open(ZU_VELKORAN_TREEBASEOCCLUDER) && geometry) occluders(bworld, true);
            heading(ZU_VELKORAN_TREEBASEMODEL, true);
            if (open(ZU_VELKORAN_TREEBASEMODEL) && base != nullptr)
                list(zu_base_getnbmodel(base), ITEMMODEL, [base](int i, char *out) { modeltext(base, i, out); });
            heading(ZU_VELKORAN_TREEBASEACTOR, true);
            if (open(ZU_VELKORAN_TREEBASEACTOR) && base != nullptr)
                list(zu_base_getnbactor(base), ITEMACTOR, [base](int i, char *out) {
                    // The row reads as the actor's name with its model in brackets, such as "
                    // Guard(Soldier)". The actor holds the model as an index, which is looked up
                    // in the same base.
                    zu_tactor *actor = zu_base_getindexedactor(base, i);
                    const char *model =
                        actor != nullptr ? modelname(zu_base_getindexedmodel(base, zu_actor_getmodelindex(actor)))
                                         : "No name";
                    set(out, "    ", actor != nullptr ? named(zu_actor_getname(actor)) : "No name", "(", model);
                    // set() takes four parts, so the closing bracket is appended on its own.
                    add(out, ")");
                });
            heading(ZU_VELKORAN_TREEBASELIGHT, true);
            if (open(ZU_VELKORAN_TREEBASELIGHT) && base != nullptr)
                list(zu_base_getnblight(base), ITEMLIGHT, [base](int i, char *out) {
                    zu_tlight *light = zu_base_getindexedlight(base, i);
                    set(out, "    ", light != nullptr ? named(zu_light_getname(light)) : "No name");
                });
            heading(ZU_VELKORAN_TREEBASESHADOW, true);
            if (open(ZU_VELKORAN_TREEBASESHADOW) && base != nullptr)
                list(zu_base_getnbshadow(base), ITEMSHADOW, [base](int i, char *out) {
                    // The shadow has no single name here: the getter fills both buffers and the
                    // row joins them as sector:object.
                    tstr sector = "", object = "";
                    zu_base_getshadowname(base, i, sector, object);
                    set(out, "    ", sector, ":", object);
                });
            heading(ZU_VELKORAN_TREEBASEBUNDLE, true);
            if (open(ZU_VELKORAN_TREEBASEBUNDLE) && base != nullptr)
                list(zu_base_getnbbundle(base), ITEMBUNDLE, [base](int i, char *out) {
                    set(out, "    ", named(zu_base_getbundletype(base, i)), ":", named(zu_base_getbundlename(base, i)));
                });
            heading(ZU_VELKORAN_TREEBASEBITMAP, true);
            if (open(ZU_VELKORAN_TREEBASEBITMAP) && base != nullptr)
                list(zu_base_getnbbitmap(base), ITEMBITMAP, [base](int i, char *out) {
                    // The row's index is also the index handed to the bitmap commands, so this
                    // list has to run over the base's own order without leaving entries out. The
                    // same holds for the other lists with actions.
                    zu_tbitmap *picture = zu_base_getindexedbitmap(base, i);
                    set(out, "    ", picture != nullptr ? named(zu_bitmap_getname(picture)) : "No name");
                });
            heading(ZU_VELKORAN_TREEBASEEVENTBOX, true);
            if (open(ZU_VELKORAN_TREEBASEEVENTBOX) && base != nullptr)
                list(zu_base_getnbeventbox(base), ITEMEVENTBOX, [base](int i, char *out) {
                    zu_teventbox *box = zu_base_getindexedeventbox(base, i);
                    set(out, "    ", box != nullptr ? named(zu_eventbox_getname(box)) : "No name");
                });
            heading(ZU_VELKORAN_TREEBASEPATH, true);
            if (open(ZU_VELKORAN_TREEBASEPATH) && base != nullptr)
                list(zu_base_getnbpath(base), ITEMPATH, [base](int i, char *out) {
                    zu_tpath *path = zu_base_getindexedpath(base, i);
                    set(out, "    ", path != nullptr ? named(zu_path_getname(path)) : "No name");
                });
            heading(ZU_VELKORAN_TREEBASEPATHFIND, true);
            if (open(ZU_VELKORAN_TREEBASEPATHFIND) && base != nullptr)
                list(zu_base_getnbpathfind(base), ITEMPATHFIND, [base](int i, char *out) {
                    set(out, "    ", named(zu_pathfind_getname(zu_base_getindexedpathfind(base, i))));
                });
        }

        heading(ZU_VELKORAN_TREEWORLD, false);
        if (open(ZU_VELKORAN_TREEWORLD)) {
            heading(ZU_VELKORAN_TREEWORLDNAME, true);
            if (open(ZU_VELKORAN_TREEWORLDNAME) && world != nullptr)
                list(1, ITEMWORLDNAME, [world](int, char *out) { set(out, "    ", named(zu_world3d_getname(world))); });
            heading(ZU_VELKORAN_TREEWORLDMATERIAL, true);
            // ITEMNONE leads to the empty first entry of itemaction, so a click on these rows
            // finds neither a command nor a pop-up.
            if (open(ZU_VELKORAN_TREEWORLDMATERIAL) && world != nullptr) materials(world, ITEMNONE);
            heading(ZU_VELKORAN_TREEWORLDSECTOR, true);
            if (open(ZU_VELKORAN_TREEWORLDSECTOR) && world != nullptr) sectors(world);
            heading(ZU_VELKORAN_TREEWORLDOBJECT, true);
            if (open(ZU_VELKORAN_TREEWORLDOBJECT) && world != nullptr) sectorobjects(world);
            heading(ZU_VELKORAN_TREEWORLDPORTAL, true);
            if (open(ZU_VELKORAN_TREEWORLDPORTAL) && world != nullptr) portals(world);
            heading(ZU_VELKORAN_TREEWORLDOCCLUDER, true);
            if (open(ZU_VELKORAN_TREEWORLDOCCLUDER) && world != nullptr) occluders(world, false);
        }

        heading(ZU_VELKORAN_TREESCENE, false);
        if (open(ZU_VELKORAN_TREESCENE)) {
            heading(ZU_VELKORAN_TREESCENENAME, true);
            if (open(ZU_VELKORAN_TREESCENENAME) && scene != nullptr)
                list(1, ITEMSCENENAME, [scene](int, char *out) { set(out, "    ", scenename(scene)); });
            heading(ZU_VELKORAN_TREESCENEMATERIAL, true);
            if (open(ZU_VELKORAN_TREESCENEMATERIAL) && scene != nullptr)
                list(zu_scn3d_getnbmaterial3d(scene), ITEMNONE, [scene](int i, char *out) {
                    set(out, "    ", materialname(zu_scn3d_getindexedmaterial3d(scene, i)));
                });
            heading(ZU_VELKORAN_TREESCENEOBJECT, true);
            if (open(ZU_VELKORAN_TREESCENEOBJECT) && scene != nullptr)
                list(zu_scn3d_getnbobj3d(scene), ITEMNONE, [scene](int i, char *out) {
                    set(out, "    ", objectname(zu_scn3d_getindexedobj3d(scene, i)));
                });
        }
    }

  private:
    // One row object serves the whole walk. heading() and list() set all of its fields before a
    // visit, so nothing is left over from the row before.
    trow r;

    // Whether any of the next n rows is to be visited.
    bool wants(int n) const { return !done && n > 0 && row < last && row + n > first; }

    // Emits one heading row. sub indents it by two spaces, and the sign shows its state: "- " when
    // open, "+ " when closed.
    void heading(int id, bool sub)
    {
        if (wants(1)) {
            r.heading = id;
            r.item = ITEMNONE;
            r.index = -1;
            set(r.text, sub ? "  " : "", ptr_tvelkoran.treeexpand[id] != 0 ? "- " : "+ ", headingname[id]);
            visit(row, r);
        }
        // Counted whether visited or not, since the numbers of all later rows depend on it.
        row++;
    }

    // n item rows, the text of row i made by text(i, out).
    template <class F> void list(int n, int item, F text)
    {
        if (wants(n)) {
            // Cuts the range down to this list. With row 10, n 5, first 12 and last 20, from is 2
            // and to is 5, so items 2, 3 and 4 are visited as rows 12, 13 and 14.
            const int from = first > row ? first - row : 0, to = last - row < n ? last - row : n;
            // done is tested again for each item because the visit may have set it. A click's
            // command may have changed the list, so no further text should be read from it.
            for (int i = from; i < to && !done; i++) {
                r.heading = -1;
                r.item = item;
                r.index = i;
                text(i, r.text);
                visit(row + i, r);
            }
        }
        // Added after the loop, as the loop still needs the number of the first row. A zero or
        // negative count leaves the numbering alone.
        if (n > 0) row += n;
    }

    // A single row without actions, used as the caption of a sector or model above its children.
    // It goes through list() so that it is counted and clipped like the others.
    void line(const char *a, const char *b) { list(1, ITEMNONE, [a, b](int, char *out) { set(out, a, b); }); }

    // Shared by the base's world and the edited world; item decides whether the rows react to
    // clicks.
    void materials(zu_tworld3d *world, int item)
    {
        list(zu_world3d_getnbmaterial3d(world), item, [world](int i, char *out) {
            set(out, "    ", materialname(zu_world3d_getindexedmaterial3d(world, i)));
        });
    }

    void sectors(zu_tworld3d *world)
    {
        list(zu_world3d_getnbsector(world), ITEMNONE,
             [world](int i, char *out) { set(out, "    ", scenename(sectorscene(world, i))); });
    }

    // A caption row for each sector, followed by its objects. The loop has to pass through all
    // sectors even when they lie outside the range, because the object counts decide the numbers
    // of the rows that follow.
    void sectorobjects(zu_tworld3d *world)
    {
        const int n = zu_world3d_getnbsector(world);
        for (int s = 0; s < n; s++) {
            zu_tscn3d *scene = sectorscene(world, s);
            line("    - ", scenename(scene));
            // A sector without a scene keeps its caption, so the captions still match the sectors
            // one to one.
            if (scene != nullptr) objects(scene);
        }
    }

    void objects(zu_tscn3d *scene)
    {
        list(zu_scn3d_getnbobj3d(scene), ITEMNONE,
             [scene](int i, char *out) { set(out, "      ", objectname(zu_scn3d_getindexedobj3d(scene, i))); });
    }

    // Like sectorobjects(), but the scene comes from the model's skin. Only the scene at level 0
    // is listed; modeltext() is where the other levels show up.
    void modelobjects(zu_tbase *base)
    {
        const int n = zu_base_getnbmodel(base);
        for (int m = 0; m < n; m++) {
            zu_tmodel *model = zu_base_getindexedmodel(base, m);
            line("    - ", modelname(model));
            // Each step may come back null, and the tests carry that through to the last one: the
            // caption is shown, but no objects are listed under it.
            zu_tskin *skin = model != nullptr ? zu_model_getskin(model) : nullptr;
            zu_tscn3d *scene = skin != nullptr ? zu_skin_getscn3d(skin, 0) : nullptr;
            if (scene != nullptr) objects(scene);
        }
    }

    // The name of a portal is that of an object, which is why the result of the getter goes
    // through objectname().
    void portals(zu_tworld3d *world)
    {
        const int n = zu_world3d_getnbsector(world);
        for (int s = 0; s < n; s++) {
            zu_tscn3d *scene = sectorscene(world, s);
            line("    - ", scenename(scene));
            if (scene != nullptr)
                list(zu_world3d_getnbportal(world, s), ITEMNONE, [world, s](int j, char *out) {
                    set(out, "      ", objectname(zu_world3d_getportalname(world, s, j)));
                });
        }
    }

    // Occluders are shown by number, counted from 0 within their sector. kind adds the type in
    // brackets; run() asks for it for the base and not for the world.
    void occluders(zu_tworld3d *world, bool kind)
    {
        const int n = zu_world3d_getnbsector(world);
        for (int s = 0; s < n; s++) {
            zu_tscn3d *scene = sectorscene(world, s);
            line("    - ", scenename(scene));
            if (scene != nullptr)
                list(zu_world3d_getnboccluder(world, s), ITEMNONE, [world, s, kind](int j, char *out) {
                    // Large enough for any 32-bit int, which needs at most 11 characters and the
                    // terminator.
                    char number[16];
                    snprintf(number, sizeof number, "%d", j);
                    set(out, "      ", "Occluder ", number);
                    if (!kind) return;
                    const int type = zu_world3d_getoccludertype(world, s, j);
                    // Type 0 reads "(sphere)", type 1 "(antiportal)", and any other value leaves
                    // the brackets empty.
                    add(out, type == 0 ? " (sphere)" : type == 1 ? " (antiportal)" : " ()");
                });
        }
    }

    // The model's name with its number of detail levels and animations. A model without a skin
    // shows lod=0 and anim=0.
    static void modeltext(zu_tbase *base, int i, char *out)
    {
        zu_tmodel *model = zu_base_getindexedmodel(base, i);
        zu_tskin *skin = model != nullptr ? zu_model_getskin(model) : nullptr;
        // The levels are tried from 2 down to 0 and the first with a scene wins, so lod is the
        // highest filled level plus one. With scenes at levels 0 and 1, level 2 fails, level 1
        // sets lod to 2 and the loop ends. It stays 0 if no level has a scene.
        int lod = 0;
        for (int level = 2; level >= 0 && lod == 0; level--)
            if (skin != nullptr && zu_skin_getscn3d(skin, level) != nullptr) lod = level + 1;
        char tail[64];
        snprintf(tail, sizeof tail, " (lod=%d, anim=%d)", lod, skin != nullptr ? zu_skin_getnbanim(skin) : 0);
        set(out, "    ", modelname(model), tail);
    }
};

// Read from the system field at each call, so a change takes effect at once. In mode 2 both the
// drawing and the click handling leave the tree out.
int viewmode() { return zu_field_getindexedkeyint(zu_sys_getfield(), ptr_tbaseed.viewmodekey, 0); }

// Where the rows go: the text origin in screen pixels and the number of
// rows the tree box shows (none without the window).
struct ttreebox {
    // The origin is in screen pixels because it is used for printing straight to the screen and is
    // compared with the mouse position. A height of 300 gives (300 - 12) / 12 = 24 rows. A height
    // of 0 gives -1, which the drawing raises to 0 and the click test treats as no rows at all.
    int x0, y0, visible;
    explicit ttreebox(zu_twbwindow *w)
        : x0(zu_winbox_windowgetrealposxressource(w, "Tree") + 8),
          y0(zu_winbox_windowgetrealposyressource(w, "Tree") + 8),
          visible((zu_winbox_windowgetsizeyressource(w, "Tree") - ROWHEIGHT) / ROWHEIGHT)
    {
    }
};

// Prints the visited rows. It leaves done alone, so the walk runs to the end and row is the full
// count afterwards.
class tprinter : public twalk {
  public:
    int x0 = 0, y0 = 0;
    int itemcolour = zu_bitmap_pixelconvert24to16(0, 64, 128);

    void visit(int number, const trow &r) override
    {
        const tvelkoran &v = ptr_tvelkoran;
        // Both values are in characters: shift is the horizontal scroll, with negative values
        // taken as 0, and width is 16, or 32 when zoomed. managedesktop() accepts clicks over 128
        // or 256 pixels, which is the same width at 8 pixels a character.
        const int shift = v.treeshiftx > 0 ? v.treeshiftx : 0, width = 16 << (v.zoom != 0 ? 1 : 0);
        const int n = (int)strlen(r.text);
        char shown[64];
        // A row shorter than the shift prints as empty, so the pointer does not run past the text:
        // 8 characters with a shift of 10 give "". At most 32 characters are copied, which fits
        // the buffer.
        snprintf(shown, sizeof shown, "%.*s", width, n > shift ? r.text + shift : "");
        // number - first turns the row's number in the tree into its line in the box, so the row
        // numbered first lands on y0. Headings print in colour 0.
        zu_winbox_printfont(shown, x0, y0 + (number - first) * ROWHEIGHT, 1, r.heading >= 0 ? 0 : itemcolour);
    }
};

// The newest five console lines along the bottom strip, the newest lowest.
void consolestrip(zu_twbwindow *w)
{
    zu_winbox_windowdisplay(w);
    const int x = zu_winbox_windowgetposxressource(w, "Text"), y = zu_winbox_windowgetposyressource(w, "Text");
    // Characters that fit across the strip, 8 pixels each: a width of 336 gives 320 / 8 + 1 = 41.
    // A very narrow strip would go negative and is set to 0, which the cut below needs because it
    // uses n as an index.
    int n = (zu_winbox_windowgetsizexressource(w, "Text") - 16) / 8 + 1;
    if (n < 0) n = 0;
    for (int k = 0; k < 5; k++) {
        tstr text = "";
        int colour = 0;
        zu_winbox_getconsolline(zu_winbox_getconsolnbline() - 5 + k, text, &colour);
        if (n < (int)strlen(text)) text[n] = 0;
        zu_winbox_windowprint(w, text, x + 4, y + 4 + ROWHEIGHT * k, 1, colour);
    }
}

// The editor view, drawn into the screen once. A drag loop that has the
// view installed draws it as it is; outside the desktop (a script opening
// the editor's windows) nobody shows the view.
void refreshview()
{
    // In mode 1 the view's display is already installed, so it is drawn without the set-up and
    // take-down below.
    if (ptr_tbaseed.editmode == 1) {
        zu_baseed_display(zu_baseed_getptrbase());
        return;
    }
    if (ptr_tbaseed.editmode != 0 || ptr_tvelkoran.menubar == nullptr) return;
    // A tool that has the 3D engine up keeps it: it is neither installed
    // again under it nor taken away.
    const bool own = !ptr_teng3d.installed;
    // The engine comes first and is removed last, with sound and the view's display nested inside.
    // Whether to remove it depends on its state before this call, which is why own is worked out
    // beforehand and not read again at the end.
    if (own) zu_velkoran_installeng3d(0);
    zu_sound_init();
    zu_baseed_installdisplay(zu_baseed_getptrbase());
    zu_baseed_display(zu_baseed_getptrbase());
    zu_baseed_uninstalldisplay(zu_baseed_getptrbase());
    zu_sound_reset();
    if (own) zu_velkoran_uninstalleng3d();
}

// ---- Clicks ---------------------------------------------------------------

zu_tbase *base() { return zu_baseed_getptrbase(); }
// Called after commands that leave messages in the console, so that they can be read.
void consol() { zu_winbox_consol(-1, -1); }

// A pop-up entry and its command on the row's object.
struct tentry {
    const char *text;
    void (*run)(int index);
};

// A view of one of the tables below. It does not own the entries, so the table has to outlive it.
struct tmenu {
    const tentry *entries;
    int count;
};

// Takes the count from the array's type, so adding an entry to a table needs no other change.
template <int N> constexpr tmenu menu(const tentry (&entries)[N]) { return {entries, N}; }

// The error count is read after compiling. Without errors the project is started; otherwise the
// console is opened and nothing runs.
void compileandrun()
{
    zu_baseed_compilebasic(base());
    if (zu_wextools_getnberrorfound() == 0)
        zu_baseed_test(base());
    else
        consol();
}

void pressclose() { zu_winbox_printconsol("Press close to continue."); }

// Commands for the whole set of scripts, so the index is ignored. The comma expressions run from
// left to right: the work first, then the message, then the console that shows it.
const tentry basicheading[] = {
    {"New", [](int) { zu_baseed_newbasic(); }},
    {"Compile", [](int) { zu_baseed_compilebasic(base()), consol(); }},
    {"Compile & run", [](int) { compileandrun(); }},
    {"Recompile all", [](int) { zu_baseed_recompileallbasic(base()), consol(); }},
    {"Import all", [](int) { zu_baseed_basicimportall(), pressclose(), consol(); }},
    {"Export all", [](int) { zu_baseed_basicexportall(), pressclose(), consol(); }},
    {"Set password", [](int) { zu_baseed_basicsetpassword(nullptr); }},
    {"Encrypt all", [](int) { zu_baseed_basicencryptall(); }},
    {"Decrypt all", [](int) { zu_baseed_basicdecryptall(); }},
};
const tentry materialheading[] = {{"Texture editor", [](int) { zu_baseed_textureeditor(base()); }}};
const tentry modelheading[] = {
    {"Insert", [](int) { zu_baseed_newmodel(base()); }},
    {"Load", [](int) { zu_baseed_loadmodel(base(), ""); }},
};
const tentry actorheading[] = {{"Insert", [](int) { zu_baseed_insertactor(base()); }}};
const tentry lightheading[] = {
    {"Insert", [](int) { zu_baseed_insertlight(base()); }},
    {"Load", [](int) { zu_baseed_loadlight(base(), ""); }},
    {"Optimize", [](int) { zu_baseed_optimizelight(base()); }},
    {"Scale", [](int) { zu_baseed_scalelight(base()); }},
};
const tentry shadowheading[] = {{"Insert", [](int) { zu_baseed_insertshadow(base()); }}};
const tentry bundleheading[] = {{"Insert", [](int) { zu_baseed_insertbundle(base()); }}};
const tentry bitmapheading[] = {{"Insert", [](int) { zu_baseed_insertbitmap(base()); }}};
const tentry eventboxheading[] = {
    {"Insert", [](int) { zu_baseed_eventboxinsert(base()); }},
    {"Load", [](int) { zu_baseed_eventboxload(base(), ""); }},
};
const tentry pathheading[] = {
    {"Insert", [](int) { zu_baseed_pathinsert(base()); }},
    {"Import", [](int) { zu_baseed_pathimport(base()); }},
    {"Load", [](int) { zu_baseed_pathload(base(), ""); }},
};
const tentry pathfindheading[] = {
    {"Insert", [](int) { zu_baseed_pathfindinsert(base()); }},
    {"Load", [](int) { zu_baseed_pathfindload(base(), ""); }},
};

// Pop-up for a right click on a heading. Headings not named here get an empty menu, and popup()
// then opens nothing.
tmenu headingmenu(int heading)
{
    switch (heading) {
    case ZU_VELKORAN_TREEBASIC: return menu(basicheading);
    case ZU_VELKORAN_TREEBASEMATERIAL: return menu(materialheading);
    case ZU_VELKORAN_TREEBASEMODEL: return menu(modelheading);
    case ZU_VELKORAN_TREEBASEACTOR: return menu(actorheading);
    case ZU_VELKORAN_TREEBASELIGHT: return menu(lightheading);
    case ZU_VELKORAN_TREEBASESHADOW: return menu(shadowheading);
    case ZU_VELKORAN_TREEBASEBUNDLE: return menu(bundleheading);
    case ZU_VELKORAN_TREEBASEBITMAP: return menu(bitmapheading);
    case ZU_VELKORAN_TREEBASEEVENTBOX: return menu(eventboxheading);
    case ZU_VELKORAN_TREEBASEPATH: return menu(pathheading);
    case ZU_VELKORAN_TREEBASEPATHFIND: return menu(pathfindheading);
    default: return {nullptr, 0};
    }
}

void renamepathfind(int i)
{
    // The pointer from the getter is handed to the edit window and no call stores the result
    // afterwards, so the edit is made in the name's own buffer.
    char *name = zu_pathfind_getname(zu_base_getindexedpathfind(base(), i));
    if (name != nullptr) zu_winbox_stringmodify("Pathfind name", name, -1, -1);
}

void renameworld(int)
{
    char *name = zu_world3d_getname(zu_baseed_getptrworld3d());
    if (name != nullptr) zu_winbox_stringmodify("World3d name", name, -1, -1);
}

// Unlike the two above, this tests the scene and not its name.
void renamescene(int)
{
    zu_tscn3d *scene = zu_baseed_getptrscn3d();
    if (scene != nullptr) zu_winbox_stringmodify("Scn3d name", zu_scn3d_getname(scene), -1, -1);
}

// Commands on one script, by its index in the list. Import and Export open the console afterwards.
const tentry basicitem[] = {
    {"Edit", [](int i) { zu_baseed_editbasic(i); }},
    {"Delete", [](int i) { zu_baseed_deletebasic(i); }},
    {"Replace", [](int i) { zu_baseed_replacebasic(i); }},
    {"Import", [](int i) { zu_baseed_basicimport(i), consol(); }},
    {"Export", [](int i) { zu_baseed_basicexport(i), consol(); }},
    {"Property", [](int i) { zu_baseed_basicproperty(i); }},
};
const tentry basenameitem[] = {{"Rename", [](int) { zu_baseed_setbasename(base()); }}};
const tentry basematerialitem[] = {{"Edit", [](int i) { zu_baseed_edittexture(base(), i); }}};
// Here i is the model's index in the base. The skin, detail level, animation and group commands
// are given the same model index too.
const tentry modelitem[] = {
    {"Delete", [](int i) { zu_baseed_deletemodel(base(), i); }},
    {"Property", [](int i) { zu_baseed_modelproperty(base(), i); }},
    {"Save", [](int i) { zu_baseed_savemodel(base(), i, ""); }},
    {"Export", [](int i) { zu_baseed_exportmodel(base(), i, -1, ""); }},
    {"Insert skin", [](int i) { zu_baseed_insertskin(base(), i); }},
    {"Insert lod", [](int i) { zu_baseed_insertskinlod(base(), i); }},
    {"Delete skin", [](int i) { zu_baseed_deleteskin(base(), i); }},
    {"Delete lod", [](int i) { zu_baseed_deleteskinlod(base(), i); }},
    {"Insert anim", [](int i) { zu_baseed_insertmodelanim(base(), i); }},
    {"Replace anim", [](int i) { zu_baseed_replacemodelanim(base(), i); }},
    {"Delete anim", [](int i) { zu_baseed_deletemodelanim(base(), i); }},
    {"Rename anim", [](int i) { zu_baseed_renamemodelanim(base(), i); }},
    {"Anim property", [](int i) { zu_baseed_modelanimproperty(base(), i, -1); }},
    {"Weld object", [](int i) { zu_baseed_weldmodelobject(base(), i); }},
    {"Unweld object", [](int i) { zu_baseed_unweldmodelobject(base(), i); }},
    {"Insert grpanim", [](int i) { zu_baseed_insertgroupanim(base(), i); }},
    {"Delete grpanim", [](int i) { zu_baseed_deletegroupanim(base(), i); }},
};
// Delete goes straight to the base here and for lights, shadows, bundles and bitmaps. For scripts,
// models, event boxes, paths and pathfinds it goes through the editor.
const tentry actoritem[] = {
    {"Delete", [](int i) { zu_base_deleteactor(base(), i); }},
    {"Copy", [](int i) { zu_baseed_copyactor(base(), i); }},
    {"Multiple copy", [](int i) { zu_baseed_copymultipleactor(base(), i); }},
    {"Property", [](int i) { zu_baseed_actorproperty(base(), i); }},
    {"Edit field", [](int i) { zu_baseed_actoreditfield(base(), i); }},
};
const tentry lightitem[] = {
    {"Delete", [](int i) { zu_base_deletelight(base(), i); }},
    {"Save", [](int i) { zu_baseed_savelight(base(), i, ""); }},
    {"Property", [](int i) { zu_baseed_lightproperty(base(), i); }},
};
const tentry shadowitem[] = {
    {"Delete", [](int i) { zu_base_deleteshadow(base(), i); }},
    {"Property", [](int i) { zu_baseed_shadowproperty(base(), i); }},
};
const tentry bundleitem[] = {
    {"Delete", [](int i) { zu_base_deletebundle(base(), i); }},
    {"Property", [](int i) { zu_baseed_bundleproperty(base(), i); }},
};
const tentry bitmapitem[] = {
    {"Delete", [](int i) { zu_base_deletebitmap(base(), i); }},
    {"Edit", [](int i) { zu_baseed_editbitmap(base(), i); }},
};
const tentry eventboxitem[] = {
    {"Delete", [](int i) { zu_baseed_eventboxdelete(base(), i); }},
    {"Save", [](int i) { zu_baseed_eventboxsave(base(), i, ""); }},
    {"Copy", [](int i) { zu_baseed_eventboxcopy(base(), i); }},
    {"Property", [](int i) { zu_baseed_eventboxproperty(base(), i); }},
};
const tentry pathitem[] = {
    {"Delete", [](int i) { zu_baseed_pathdelete(base(), i); }},
    {"Save", [](int i) { zu_baseed_pathsave(base(), i, ""); }},
    {"Copy", [](int i) { zu_baseed_pathcopy(base(), i); }},
    {"Property", [](int i) { zu_baseed_pathproperty(base(), i); }},
    {"Insert key", [](int i) { zu_baseed_pathinsertkey(base(), i); }},
    {"Delete key", [](int i) { zu_baseed_pathdeletekey(base(), i); }},
    {"Key property", [](int i) { zu_baseed_pathkeyproperty(base(), i, -1); }},
    {"Tessellate", [](int i) { zu_baseed_pathtessellate(base(), i); }},
};
// "Unlink single" removes only the parent's link, as its name says;
// "Unlink node" removes both directions.
const tentry pathfinditem[] = {
    {"Rename", renamepathfind},
    {"Delete", [](int i) { zu_baseed_pathfinddelete(base(), i); }},
    {"Save", [](int i) { zu_baseed_pathfindsave(base(), i, ""); }},
    {"Property", [](int i) { zu_baseed_pathfindproperty(base(), i); }},
    {"Insert node", [](int i) { zu_baseed_pathfindinsertnode(base(), i); }},
    {"Delete node", [](int i) { zu_baseed_pathfinddeletenode(base(), i); }},
    {"Node property", [](int i) { zu_baseed_pathfindnodeproperty(base(), i, -1); }},
    {"Link node", [](int i) { zu_baseed_pathfindlinknode(base(), i); }},
    {"Unlink single", [](int i) { zu_baseed_pathfindunlinksinglenode(base(), i); }},
    {"Unlink node", [](int i) { zu_baseed_pathfindunlinknode(base(), i); }},
    {"Unlink all", [](int i) { zu_baseed_pathfindunlinkall(base(), i); }},
    {"Tessellate", [](int i) { zu_baseed_pathfindtessellate(base(), i); }},
    {"Auto link", [](int i) { zu_baseed_pathfindautolink(base(), i); }},
    {"Cleanup", [](int i) { zu_baseed_pathfindcleanup(base(), i); }},
    {"Build way", [](int i) { zu_baseed_pathfindbuildway(base(), i); }},
    {"Test", [](int i) { zu_baseed_pathfindtest(base(), i); }},
};
const tentry worldnameitem[] = {{"Rename", renameworld}};
const tentry scenenameitem[] = {{"Rename", renamescene}};

// The item rows' left-click command and pop-up, by titem.
struct titemaction {
    void (*left)(int index);
    tmenu popup;
};
// In the order of titem. Each left-click command except the empty first one repeats an entry of
// the pop-up beside it, so a change to one should be made to the other. An entry missing at the
// end would be zero-filled and act like ITEMNONE.
const titemaction itemaction[ITEMNB] = {
    {nullptr, {nullptr, 0}},
    {[](int i) { zu_baseed_editbasic(i); }, menu(basicitem)},
    {[](int) { zu_baseed_setbasename(base()); }, menu(basenameitem)},
    {[](int i) { zu_baseed_edittexture(base(), i); }, menu(basematerialitem)},
    {[](int i) { zu_baseed_modelproperty(base(), i); }, menu(modelitem)},
    {[](int i) { zu_baseed_actorproperty(base(), i); }, menu(actoritem)},
    {[](int i) { zu_baseed_lightproperty(base(), i); }, menu(lightitem)},
    {[](int i) { zu_baseed_shadowproperty(base(), i); }, menu(shadowitem)},
    {[](int i) { zu_baseed_bundleproperty(base(), i); }, menu(bundleitem)},
    {[](int i) { zu_baseed_editbitmap(base(), i); }, menu(bitmapitem)},
    {[](int i) { zu_baseed_eventboxproperty(base(), i); }, menu(eventboxitem)},
    {[](int i) { zu_baseed_pathproperty(base(), i); }, menu(pathitem)},
    {[](int i) { zu_baseed_pathfindproperty(base(), i); }, menu(pathfinditem)},
    {renameworld, menu(worldnameitem)},
    {renamescene, menu(scenenameitem)},
};

// The pop-up at the pointer; the chosen entry's command runs on index.
void popup(const tmenu &m, int index)
{
    // Leaves before a menu is created, so rows without commands open nothing and there is nothing
    // to free.
    if (m.count == 0) return;
    zu_twinboxmenu *list = zu_winbox_createmenu();
    for (int k = 0; k < m.count; k++)
        zu_winbox_addmenu(list, "Submenu", m.entries[k].text);
    const int choice = zu_winbox_rollmenu(list, 0, zu_mouse_getposx(), zu_mouse_getposy());
    // The choice is matched by looking up each entry's text again, so two entries with the same
    // text in one table could not be told apart. If nothing matches, no command runs and the
    // project is not marked as changed.
    for (int k = 0; k < m.count; k++)
        if (choice == zu_winbox_getmenu(list, "Submenu", m.entries[k].text)) {
            // The command runs before the menu list is freed. The changed mark is then set for any
            // command, without asking whether it altered something.
            m.entries[k].run(index);
            ptr_tvelkoran.projectchanged = 1;
            break;
        }
    zu_winbox_freemenu(list);
}

// Walks to the clicked row and acts on it; the rows after it are of no
// use to a click, so the walk ends there.
class tclicker : public twalk {
  public:
    // Which buttons are newly pressed. Both can be set at once, and visit() then puts the left
    // action first.
    bool left = false, right = false;

    void visit(int, const trow &r) override
    {
        // Set before acting, because the command may open or close headings or delete objects, and
        // no further row may be visited after that.
        done = true;
        if (r.heading >= 0) {
            // Flips between 0 and 1. The new state shows at the next drawing, since this walk
            // prints nothing.
            if (left) ptr_tvelkoran.treeexpand[r.heading] ^= 1;
            // With both buttons pressed the left one wins and no menu opens. The actor heading is
            // the exception: it is toggled and its menu opens as well.
            if (right && (!left || r.heading == ZU_VELKORAN_TREEBASEACTOR)) popup(headingmenu(r.heading), -1);
            return;
        }
        // r.item is a valid index because item rows carry a titem value; headings have returned
        // above.
        const titemaction &a = itemaction[r.item];
        if (left && a.left != nullptr) {
            a.left(r.index);
            ptr_tvelkoran.projectchanged = 1;
        }
        // As with the headings, a press of both buttons skips the pop-up, here with the scene's
        // name as the exception.
        if (right && (!left || r.item == ITEMSCENENAME)) popup(a.popup, r.index);
    }
};

} // namespace

// Draws the tree and the console strip from the current state. With forcerefresh the menu bar is
// drawn before them and the editor view after them, and this also happens in view mode 2, where
// the tree is left out.
void zu_velkoran_display(int forcerefresh)
{
    tvelkoran &v = ptr_tvelkoran;
    if (forcerefresh != 0) zu_winbox_drawmenu(v.menubar);
    if (viewmode() != 2) {
        zu_winbox_windowdisplay(v.leftwindow);
        const ttreebox box(v.leftwindow);
        tprinter printer;
        printer.x0 = box.x0;
        printer.y0 = box.y0;
        printer.first = v.treefirstrow;
        // A negative number of visible rows counts as 0. The range is then empty: nothing is
        // printed, but the rows are still counted.
        printer.last = v.treefirstrow + (box.visible > 0 ? box.visible : 0);
        printer.run();
        // The number of all rows, including those above and below the box. It is valid only after
        // run().
        v.treenbrow = printer.row;
        if (v.bottomwindow != nullptr) consolestrip(v.bottomwindow);
    }
    if (forcerefresh != 0) refreshview();
}

void zu_velkoran_managedesktop(void)
{
    tvelkoran &v = ptr_tvelkoran;
    // The press as the menu bar left it: the window test below takes a left
    // press for its controls.
    const bool left = zu_mouse_getleftbutton() == 1, right = zu_mouse_getrightbutton() == 1;
    // This comes before the view mode test, so a left press also reaches the cursor when the tree
    // is hidden.
    if (left && zu_baseed_updatecursorpos(zu_baseed_getptrbase()) != 0) v.projectchanged = 1;
    if (viewmode() == 2) return;
    int x = 0, y = 0;
    zu_winbox_windowtestdynamic(v.leftwindow, &x, &y);
    if (zu_winbox_windowtestressource(v.leftwindow, "Zoom") != 0) {
        // Both windows are closed and their pointers cleared, as they were made for the old zoom.
        // The function has to return here because the tree box below is measured from the left
        // window.
        v.zoom ^= 1;
        zu_winbox_windowkill(v.leftwindow);
        v.leftwindow = nullptr;
        zu_winbox_windowkill(v.bottomwindow);
        v.bottomwindow = nullptr;
        return;
    }
    const ttreebox box(v.leftwindow);
    if (!left && !right) return;
    const int px = zu_mouse_getposx(), py = zu_mouse_getposy();
    // The clickable area is exactly the printed one: 128 or 256 pixels wide and visible rows high.
    // With 24 rows it covers y0 to y0 + 287. The test also makes sure that py - y0 is not negative
    // in the division below.
    if (px < box.x0 || px >= box.x0 + (128 << (v.zoom != 0 ? 1 : 0)) || py < box.y0 ||
        py >= box.y0 + box.visible * ROWHEIGHT)
        return;
    tclicker clicker;
    clicker.left = left;
    clicker.right = right;
    // Turns the pixel into a row number. With y0 at 100, py at 131 and treefirstrow at 7, 31 / 12
    // gives 2 and the row is 9. This must mirror the arithmetic in tprinter, or clicks would act
    // on a different row than the one shown.
    clicker.first = (py - box.y0) / ROWHEIGHT + v.treefirstrow;
    // A range of one row, so visit() is called at most once. A click below the last row matches
    // nothing and has no effect.
    clicker.last = clicker.first + 1;
    clicker.run();
}
