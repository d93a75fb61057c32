// Velkoran Zu base editor: the actors, lights and shadow entries of the
// edited level: insert, copy, scatter, delete, the single-light files, the
// whole-level light tools, and the property window of each kind.
#include "zu_baseed.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_keyboard.h"
#include "zu_light.h"
#include "zu_model.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"
#include "zu_winbox_texteditor.h"
#include "zu_world3d.h"

#include <cstdio>
#include <initializer_list>

namespace {

constexpr int RED = 0xF800;
// Both limits stay one short of the int32_t extremes. They serve as the range of the position
// inputs and as the results shown() falls back to for values it cannot convert.
constexpr int POSMIN = -2147483647, POSMAX = 2147483646;
// Casts under a copy reach this far down.
constexpr float FLOORDEPTH = 32768.0f;
// Last number tried behind a model name, so a name search makes at most 65536 attempts, 0 to
// 65535.
constexpr int NAMELIMIT = 65535;

void redline(const char *text) { zu_winbox_printcolorconsol(text, RED); }

// This and the three functions after it are the naming callbacks given to zu_baseed_selectindex:
// user is the base, out receives the list text. An index without an object gives an empty text
// instead of a null dereference.
void actorname(void *user, int index, char *out)
{
    zu_tactor *a = zu_base_getindexedactor(static_cast<zu_tbase *>(user), index);
    zu_str_copy(out, a != nullptr ? zu_actor_getname(a) : "");
}

void modelname(void *user, int index, char *out)
{
    zu_tmodel *m = zu_base_getindexedmodel(static_cast<zu_tbase *>(user), index);
    zu_str_copy(out, m != nullptr ? zu_model_getname(m) : "");
}

void lightname(void *user, int index, char *out)
{
    zu_tlight *l = zu_base_getindexedlight(static_cast<zu_tbase *>(user), index);
    zu_str_copy(out, l != nullptr ? zu_light_getname(l) : "");
}

void shadowname(void *user, int index, char *out)
{
    tstr sector = "", object = "";
    zu_base_getshadowname(static_cast<zu_tbase *>(user), index, sector, object);
    // Each half is cut to 250 characters, so the text takes at most 502 characters and its
    // terminator. The cut concerns the list text alone, since the choice comes back as an index.
    snprintf(out, ZU_STRSIZE, "%.250s::%.250s", sector, object);
}

// Run after a deletion and when the actor and light windows close, so that no actor is left with
// its display off.
void showall(zu_tbase *base)
{
    for (int i = 0; i < zu_base_getnbactor(base); i++)
        zu_actor_setdisplayon(zu_base_getindexedactor(base, i));
}

// A deletion keeps the view: the base's camera is put back after it.
struct tkeptcamera {
    zu_tbase *base;
    float pos[3] = {0.0f, 0.0f, 0.0f};
    int ang[3] = {0, 0, 0};
    // The camera is read here, so the object has to be built before the deletion whose effect on
    // the view it undoes.
    explicit tkeptcamera(zu_tbase *b) : base(b)
    {
        zu_base_getcamerapos(base, &pos[0], &pos[1], &pos[2]);
        zu_base_getcameraang(base, &ang[0], &ang[1], &ang[2]);
    }
    // Has to be called by hand after the deletion: there is no destructor that does it. It also
    // turns the display of all actors back on.
    void restore()
    {
        showall(base);
        zu_base_setcamerapos(base, pos[0], pos[1], pos[2]);
        zu_base_setcameraang(base, ang[0], ang[1], ang[2]);
    }
};

// A float coordinate as the window's int inputs show it.
int32_t shown(float v)
{
    // The float forms of the limits round to -2147483648 and 2147483648, so whatever passes both
    // tests fits an int32_t and the cast is defined. The negated comparison also catches NaN,
    // which gives POSMIN. The cast cuts towards zero: 12.75 shows as 12 and -12.75 as -12.
    if (!(v > (float)POSMIN)) return POSMIN;
    if (!(v < (float)POSMAX)) return POSMAX;
    return (int32_t)v;
}

// An actor without a model counts as a point of radius 0. It can still overlap another actor whose
// radius reaches it.
float collisionradius(zu_tactor *actor)
{
    float height = 0.0f, radius = 0.0f;
    zu_tmodel *m = zu_actor_getmodel(actor);
    if (m != nullptr) zu_model_getcolcylinder(m, &height, &radius);
    return radius;
}

// Writes the start position and the current one together. Setting just the first would leave the
// actor drawn and measured at its old place until something else moved it.
void setactorpos(zu_tactor *a, const float *p)
{
    zu_actor_setfirstpos(a, p[0], p[1], p[2]);
    zu_actor_setpos(a, p[0], p[1], p[2]);
}

// The chosen list entry's text: "" when the list is closed.
void choosetext(const char *title, char *text)
{
    // The list entries must have been added with zu_winbox_addselect before this call, and the
    // caller's buffer has to hold a full tstr.
    text[0] = 0;
    zu_winbox_select(title, nullptr, text, -1, -1, 1);
}

// ---- Actor drags: the actor by its index, the base being installed ----

struct tactoredit {
    // Holds an index and no actor pointer, so each drag step looks the actor up again and does
    // nothing when it is gone. The struct is passed as the drag's user pointer and must outlive
    // the drag.
    zu_tbase *base;
    int index;
};

// Called back by zu_baseed_drag with one axis and a distance. The axis indexes the arrays
// unchecked, so it has to be 0, 1 or 2.
void actormove(void *user, int axis, int delta)
{
    auto *e = static_cast<tactoredit *>(user);
    zu_tactor *a = zu_base_getindexedactor(e->base, e->index);
    if (a == nullptr) return;
    // The current position follows, so the view shows the move.
    a->firstpos[axis] += (float)delta;
    // Assigned from firstpos rather than moved by delta: an actor whose current position had
    // drifted from its start is brought back onto it.
    a->pos[axis] = a->firstpos[axis];
}

void actorturn(void *user, int axis, int delta)
{
    auto *e = static_cast<tactoredit *>(user);
    zu_tactor *a = zu_base_getindexedactor(e->base, e->index);
    if (a == nullptr) return;
    // The mask wraps the sum into 0 to 8191, the range of the angle inputs, in both directions:
    // 8190 turned by 5 gives 3, and 2 turned by -5 gives 8189.
    a->firstang[axis] = (a->firstang[axis] + delta) & 8191;
    a->ang[axis] = a->firstang[axis];
}

// Hands the source's field to the other actors that share both its model index and its class name.
// Each of them gets its own copy from zu_field_copy, so a later edit of one leaves the rest alone.
// The count printed leaves out the source itself.
void exportfield(zu_tbase *base, zu_tactor *source)
{
    int count = 0;
    for (int i = 0; i < zu_base_getnbactor(base); i++) {
        zu_tactor *a = zu_base_getindexedactor(base, i);
        if (a == source || a->modelindex != source->modelindex ||
            zu_str_cmpcase(a->classname, source->classname) != 0)
            continue;
        zu_actor_setfield(a, zu_field_copy(zu_actor_getfield(source)));
        count++;
    }
    char text[96];
    snprintf(text, sizeof text, "Number of exported field to actor: %d", count);
    zu_winbox_printconsol(text);
    zu_winbox_consol(-1, -1);
}

// Whatever zu_baseed_editfield returns becomes the actor's field, whether that is the field passed
// in or another one. Between the two steps the actor has no field at all, so nothing placed there
// may rely on it.
void editactorfield(zu_tactor *a)
{
    // The actor lets go of its field while the editor may free it.
    zu_tfield *field = a->field.get();
    zu_p32set(a->field, nullptr);
    zu_actor_setfield(a, zu_baseed_editfield(field, "Actor field", 1));
}

// The class list: the project's script units by file name.
void chooseclass(char *classname)
{
    tstr text;
    for (int i = 0; i < ptr_tbaseed.nbbasic; i++) {
        zu_twbtexteditor *d = ptr_tbaseed.basic[i].document;
        // A script unit without a document still gets its entry, with an empty text, so entry
        // numbers stay equal to unit indices.
        zu_str_getfilename(text, d != nullptr ? zu_winbox_texteditorgetname(d) : "");
        zu_winbox_addselect(i, text, 0);
    }
    choosetext("Select class", classname);
}

// The actor window's copies of its actor's values.
struct tactordialog {
    // The window's inputs are created on pointers to these fields and write into them, so the
    // object has to live until the window is killed.
    tstr name = "", classname = "", model = "";
    int32_t pos[3] = {0, 0, 0};
    int32_t ang[3] = {0, 0, 0};
    // Axis choice for the drags, with the three low bits set at first. It belongs to the window
    // and not to the actor: read() leaves it alone, so the choice lasts from one pass to the next.
    int32_t mask = 7;

    // Overwrites the copies with the actor's values. It must run before the window is tested and
    // not between the test and the handlers, or what was just typed would be lost.
    void read(zu_tbase *base, zu_tactor *a)
    {
        zu_str_copy(name, a->name);
        zu_str_copy(classname, a->classname);
        zu_tmodel *m = zu_base_getindexedmodel(base, a->modelindex);
        zu_str_copy(model, m != nullptr ? zu_model_getname(m) : "");
        for (int i = 0; i < 3; i++) {
            pos[i] = shown(a->firstpos[i]);
            ang[i] = a->firstang[i];
        }
    }
};

} // namespace

// ---- Actors -------------------------------------------------------------------------

void zu_baseed_actorname(zu_tbase *base, const char *model, char *out)
{
    // Takes the first free number: with Tree0 and Tree1 in the base, the model Tree gives Tree2.
    // The model part is cut to 500 characters, so with five digits and the terminator the text
    // needs at most 506 bytes and the number is not cut off. If all numbers are taken, out is left
    // with the last name tried, which is then in use.
    for (int n = 0; n <= NAMELIMIT; n++) {
        snprintf(out, ZU_STRSIZE, "%.500s%d", model != nullptr ? model : "", n);
        if (zu_base_getnamedactor(base, out) == nullptr) return;
    }
}

int zu_baseed_insertactor(zu_tbase *base)
{
    if (base == nullptr) return 0;
    const int model = zu_baseed_selectindex("Select model", zu_base_getnbmodel(base), modelname, base, -1);
    // Leaving the list ends the insert before anything is added to the base.
    if (model < 0) return 0;
    tstr name;
    zu_baseed_actorname(base, zu_model_getname(zu_base_getindexedmodel(base, model)), name);
    float p[3];
    zu_baseed_getdroppoint(base, &p[0], &p[1], &p[2]);
    // The new actor takes the camera's second angle, with the other two at 0. It is added at the
    // end, which is why the next line opens the property window on the last index.
    zu_base_insertactor(base, name, model, p[0], p[1], p[2], 0, ptr_tbaseed.cameraang[1], 0);
    return zu_baseed_actorproperty(base, zu_base_getnbactor(base) - 1);
}

// A copy of actor index appended and named after its model; -1 when none.
static int copyactor(zu_tbase *base, int index)
{
    zu_tactor *source = zu_base_getindexedactor(base, index);
    if (source == nullptr) return -1;
    tstr name;
    zu_tmodel *m = zu_base_getindexedmodel(base, source->modelindex);
    zu_baseed_actorname(base, m != nullptr ? zu_model_getname(m) : "", name);
    // The copy is recognised by the count, as the call's own result is not used. With 12 actors
    // before and 13 after, the copy sits at index 12, the old count. Any other count means there
    // is no copy to rename, and the caller gets -1.
    const int before = zu_base_getnbactor(base);
    zu_base_copyactor(base, index);
    if (zu_base_getnbactor(base) != before + 1) return -1;
    zu_actor_setname(zu_base_getindexedactor(base, before), name);
    return before;
}

int zu_baseed_copyactor(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    index = zu_baseed_selectindex("Select actor to copy", zu_base_getnbactor(base), actorname, base, index);
    const int copy = index >= 0 ? copyactor(base, index) : -1;
    if (copy < 0) return 0;
    float p[3];
    zu_baseed_getdroppoint(base, &p[0], &p[1], &p[2]);
    // Without this the copy would stand exactly inside its source.
    setactorpos(zu_base_getindexedactor(base, copy), p);
    return zu_baseed_actorproperty(base, copy);
}

// Works in two stages. The first makes the copies and scatters them around one centre, dropping
// them onto the floor if collisions are wanted; the second removes those that overlap something.
// Fewer actors than asked for may therefore remain.
int zu_baseed_copymultipleactor(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    index = zu_baseed_selectindex("Select actor to copy", zu_base_getnbactor(base), actorname, base, index);
    if (index < 0) return 0;
    int32_t count = 10, radius = 1024;
    zu_winbox_modify("Number of instances", &count, 0, 1024, -1, -1);
    zu_winbox_modify("Duplication radius", &radius, 1, 16384, -1, -1);
    // The request answers 0 for yes.
    const bool collisions = zu_winbox_request("Do you want to use collisions?", -1, -1) == 0;
    // The centre is what the camera looks at, whatever the cursor mode.
    float c[3];
    // The cursor mode is shared editor state that zu_baseed_getdroppoint depends on. It is set to
    // 0 for this one call and must be put back straight after it.
    const int mode = ptr_tbaseed.cursormode;
    ptr_tbaseed.cursormode = 0;
    zu_baseed_getdroppoint(base, &c[0], &c[1], &c[2]);
    ptr_tbaseed.cursormode = mode;
    zu_tworld3d *world = zu_base_getworld3d(base);
    // Index of the first copy to come. Copies are appended, so everything from here on is a copy
    // and everything below is an older actor that the overlap pass must not delete.
    const int first = zu_base_getnbactor(base);
    const float r = (float)radius;
    // One attempt per instance asked; a copy without floor is not replaced.
    for (int pass = 0; pass < count; pass++) {
        const int copy = copyactor(base, index);
        // One failed copy ends the scattering, but the copies already made still go through the
        // overlap pass below.
        if (copy < 0) break;
        zu_tactor *a = zu_base_getindexedactor(base, copy);
        float p[3];
        if (collisions) {
            const int dx = zu_sys_getsegmentrandom(-radius, radius);
            const int dz = zu_sys_getsegmentrandom(-radius, radius);
            // Y grows downwards, so the start lies one radius above the centre and the cast then
            // runs down. With a radius of 1024 and a centre at y 500, it starts at -524 and ends
            // at 32244.
            p[0] = c[0] + (float)dx, p[1] = c[1] - r, p[2] = c[2] + (float)dz;
        } else {
            // Without collisions the copies fill a cube around the centre, not a ball: with a
            // radius of 1024 a corner is about 1774 away.
            const int dx = zu_sys_getsegmentrandom(-radius, radius);
            const int dy = zu_sys_getsegmentrandom(-radius, radius);
            const int dz = zu_sys_getsegmentrandom(-radius, radius);
            p[0] = c[0] + (float)dx, p[1] = c[1] + (float)dy, p[2] = c[2] + (float)dz;
        }
        // The mask keeps the angle within 0 to 8191. Only this second angle is random; the other
        // two are set to 0, whatever the source actor had.
        const int ay = zu_sys_getrandom() & 8191;
        // The whole position, current too: the overlap pass measures there.
        setactorpos(a, p);
        zu_actor_setfirstang(a, 0, ay, 0);
        zu_actor_setang(a, 0, ay, 0);
        if (!collisions) continue;
        // hit goes in as the end of the cast and comes back as the point touched. Just its height
        // is used, so the copy keeps its random x and z.
        float hit[3] = {p[0], p[1] + FLOORDEPTH, p[2]}, n[3];
        if (world != nullptr && zu_world3d_testcol3dcylinder(world, 0, p[0], p[1], p[2], 1.0f, &hit[0], &hit[1],
                                                             &hit[2], &n[0], &n[1], &n[2]) != 0) {
            p[1] = hit[1];
            setactorpos(a, p);
        } else {
            // The copy is the last actor at this point, so deleting it moves no other index, and
            // the next pass appends at the same place.
            zu_base_deleteactor(base, copy);
        }
    }
    // Copies overlapping any other actor go, the last first.
    for (int i = zu_base_getnbactor(base) - 1; i >= first; i--) {
        zu_tactor *a = zu_base_getindexedactor(base, i);
        const float ra = collisionradius(a);
        for (int j = 0; j < zu_base_getnbactor(base); j++) {
            zu_tactor *b = zu_base_getindexedactor(base, j);
            // The sum of the two radii is compared with the distance in space; the cylinders'
            // heights play no part. Radii of 40 and 60 at a distance of exactly 100 are kept, and
            // at 99 the copy goes.
            if (j == i || ra + collisionradius(b) <= zu_actor_getactordistance3d(a, b)) continue;
            zu_base_deleteactor(base, i);
            // Needed because actor i no longer exists: going on would measure from a deleted actor
            // and could delete a second one at the same index.
            break;
        }
    }
    return 0;
}

int zu_baseed_deleteactor(zu_tbase *base)
{
    if (base == nullptr) return 0;
    // The list opens again after each deletion, with fresh names and indices, until it is closed
    // without a choice.
    for (;;) {
        const int index =
            zu_baseed_selectindex("Select actor to delete", zu_base_getnbactor(base), actorname, base, -1);
        if (index < 0) break;
        tkeptcamera camera(base);
        zu_base_deleteactor(base, index);
        camera.restore();
    }
    return 0;
}

int zu_baseed_actoreditfield(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    index = zu_baseed_selectindex("Select actor", zu_base_getnbactor(base), actorname, base, index);
    if (index < 0) return 0;
    editactorfield(zu_base_getindexedactor(base, index));
    return 0;
}

// Each pass reads the actor into the dialog's copies, draws and tests the window, then carries the
// controls used over to the actor. The actor is the master: the next read shows what it really
// holds after the change.
int zu_baseed_actorproperty(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    index = zu_baseed_selectindex("Select actor", zu_base_getnbactor(base), actorname, base, index);
    if (index < 0) return 0;
    zu_baseed_aquirecamera(base);
    zu_twbwindow *w = zu_baseed_windowopen("Actor property", 300, 94);
    if (w == nullptr) return 0;
    tactordialog d;
    zu_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, d.name, 0);
    zu_winbox_windowcreatecharinputressource(w, "Class", "Class", 2, 14, 64, d.classname, 0);
    // This box shows the model; the model is changed through the Modelselect button.
    zu_winbox_windowcreatecharinputressource(w, "Model", "Model", 2, 26, 64, d.model, 0);
    zu_winbox_windowcreatelineressource(w, "Line", "", 2, 38, 298, 0);
    static const char *const posname[3] = {"Posx", "Posy", "Posz"};
    static const char *const angname[3] = {"Angx", "Angy", "Angz"};
    for (int i = 0; i < 3; i++) {
        zu_winbox_windowcreateintinputressource(w, posname[i], posname[i], 2, 43 + 12 * i, 10, POSMIN, POSMAX,
                                                &d.pos[i], 0);
        zu_winbox_windowcreateintinputressource(w, angname[i], angname[i], 74, 43 + 12 * i, 5, 0, 8191, &d.ang[i],
                                                0);
    }
    zu_baseed_axisboxes(w, 145, 43, &d.mask);
    zu_winbox_windowcreatebuttonressource(w, "Classselect", "Class", nullptr, 247, 43, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Modelselect", "Model", nullptr, 274, 43, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Edit field", "Edit field", nullptr, 254, 56, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Copy field", "Copy field", nullptr, 254, 69, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Export field", "Export field", nullptr, 246, 82, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Move", "Move", nullptr, 2, 83, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Rotate", "Rotate", nullptr, 25, 83, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Goto camera", "Goto camera", nullptr, 56, 83, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Find floor", "Find floor", nullptr, 107, 83, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Cursor cast", "Cursor cast", nullptr, 154, 83, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Locate", "Locate", nullptr, 205, 83, 0, 0, 0);
    // One click position shared by the window test and the drags, which get pointers to it.
    int32_t clickx = -1, clicky = -1;
    tactoredit edit{base, index};
    for (;;) {
        // Looked up anew on every pass, because the drags, lists and editors opened below run
        // between two passes. A missing actor closes the window.
        zu_tactor *a = zu_base_getindexedactor(base, index);
        if (a == nullptr) break;
        d.read(base, a);
        zu_winbox_windowdisplay(w);
        if (zu_winbox_windowtest(w, &clickx, &clicky) == -1) break;
        bool edited = false;
        // Asks whether a control was used and notes it, so that zu_baseed_edited runs once at the
        // end of the pass, however many controls were hit. Calling it for a mere query would count
        // as an edit.
        auto hit = [&](const char *control) {
            if (zu_winbox_windowtestressource(w, control) == 0) return false;
            edited = true;
            return true;
        };
        if (hit("Name")) zu_actor_setname(a, d.name);
        if (hit("Class")) zu_actor_setclassname(a, d.classname);
        for (int i = 0; i < 3; i++)
            if (hit(posname[i])) {
                // Only the typed axis is written. The inputs hold whole numbers, so writing all
                // three would cut the others: an x of 10.75 shows as 10 and stays 10.75 when y is
                // typed.
                a->firstpos[i] = (float)d.pos[i];
                a->pos[i] = a->firstpos[i];
            }
        for (int i = 0; i < 3; i++)
            if (hit(angname[i])) {
                // No wrap is needed here, as the input is already limited to 0 to 8191.
                a->firstang[i] = d.ang[i];
                a->ang[i] = d.ang[i];
            }
        if (hit("Classselect")) {
            chooseclass(d.classname);
            zu_actor_setclassname(a, d.classname);
        }
        if (hit("Modelselect")) {
            const int m = zu_baseed_selectindex("Select model", zu_base_getnbmodel(base), modelname, base, -1);
            if (m >= 0) zu_actor_setmodelindex(base, a, m);
        }
        if (hit("Copy field")) {
            const int other = zu_baseed_selectother("Select actor", zu_base_getnbactor(base), actorname, base, index);
            a = zu_base_getindexedactor(base, index);
            // The field is copied, so the two actors do not end up sharing one.
            if (other >= 0)
                zu_actor_setfield(a, zu_field_copy(zu_actor_getfield(zu_base_getindexedactor(base, other))));
        }
        if (hit("Edit field")) editactorfield(a);
        if (hit("Export field")) exportfield(base, a);
        // Both drags use the same setup and differ in the callback alone. Move is tested first.
        for (const bool turn : {false, true})
            if (hit(turn ? "Rotate" : "Move")) {
                tbaseeddrag drag;
                drag.base = base;
                drag.axismask = d.mask;
                drag.clickx = &clickx;
                drag.clicky = &clicky;
                drag.window = w;
                drag.add = turn ? actorturn : actormove;
                drag.user = &edit;
                zu_baseed_drag(&drag);
                // The drag has run its own loop meanwhile, so the pointer from the top of the pass
                // is fetched again before any handler below uses it.
                a = zu_base_getindexedactor(base, index);
                if (a == nullptr) break;
            }
        // The break above leaves just the loop over the two drags; this one leaves the window
        // loop.
        if (a == nullptr) break;
        if (hit("Goto camera")) {
            float p[3];
            zu_baseed_gotocamera(base, 1, p);
            zu_actor_setfirstpos(a, p[0], p[1], p[2]);
        }
        if (hit("Find floor")) {
            float y = 0.0f;
            // Only the height changes. Where no floor is found, the actor stays where it is.
            if (zu_baseed_findfloor(base, a->firstpos, &y)) a->firstpos[1] = a->pos[1] = y;
        }
        if (hit("Cursor cast")) {
            // The cast works on a copy of the start position, so a cast that fails leaves the
            // actor untouched.
            float p[3] = {a->firstpos[0], a->firstpos[1], a->firstpos[2]};
            if (zu_baseed_cursorcast(base, p)) setactorpos(a, p);
        }
        if (hit("Locate")) zu_baseed_locate(base, a->firstpos);
        if (edited) zu_baseed_edited(w);
    }
    zu_winbox_windowkill(w);
    // Closing the window ends with all actors displayed and the camera updated, whichever way the
    // loop was left.
    showall(base);
    zu_baseed_updatecamera(base);
    return 0;
}

// ---- Lights -------------------------------------------------------------------------

namespace {

// Same scheme as for the actor drags: the light is found again by its index at each step.
struct tlightedit {
    zu_tbase *base;
    int index;
};

void lightmove(void *user, int axis, int delta)
{
    auto *e = static_cast<tlightedit *>(user);
    zu_tlight *l = zu_base_getindexedlight(e->base, e->index);
    if (l == nullptr) return;
    l->firstpos[axis] += (float)delta;
    l->pos[axis] = l->firstpos[axis];
}

void savelightfile(zu_tlight *light, const char *path)
{
    const int file = zu_file_safeopen(path);
    // Starts as a failure, so a file that cannot be opened and one that cannot be closed properly
    // end in the same message. Only a close that returns 0 counts as saved.
    int result = -1;
    if (file >= 0) {
        zu_light_savechunck(light, file);
        result = zu_file_safeclose(file, 1);
    }
    if (result != 0) {
        tstr text;
        snprintf(text, sizeof text, "Save light: cannot write %.400s", path);
        redline(text);
    }
}

} // namespace

int zu_baseed_insertlight(zu_tbase *base)
{
    if (base == nullptr) return 0;
    zu_base_insertlight(base, "No_name");
    const int index = zu_base_getnblight(base) - 1;
    zu_tlight *l = zu_base_getindexedlight(base, index);
    // Also covers a base that still has no light, where the index would be -1.
    if (l == nullptr) return 0;
    // At the camera itself, whatever the cursor mode.
    const float *c = ptr_tbaseed.camerapos;
    zu_light_setfirstpos(l, c[0], c[1], c[2]);
    return zu_baseed_lightproperty(base, index);
}

int zu_baseed_deletelight(zu_tbase *base)
{
    if (base == nullptr) return 0;
    // As with the actors, the list comes back after each deletion until it is closed, since the
    // indices have changed.
    for (;;) {
        const int index =
            zu_baseed_selectindex("Select light to delete", zu_base_getnblight(base), lightname, base, -1);
        if (index < 0) break;
        zu_base_deletelight(base, index);
    }
    return 0;
}

int zu_baseed_loadlight(zu_tbase *base, const char *path)
{
    if (base == nullptr) return 0;
    tstr name = "";
    if (path != nullptr) zu_str_copy(name, path);
    // A null path and an empty one both lead to the file window. A name still empty after it means
    // that nothing was chosen, and the load ends quietly.
    if (name[0] == 0) zu_winbox_fileselect("Load light", "lgh", name, -1, -1);
    if (name[0] == 0) return 0;
    zu_tlight *loaded = zu_light_load(name);
    // The file is read before a light is inserted, so a failed read leaves the base as it was.
    if (loaded == nullptr) {
        tstr text;
        snprintf(text, sizeof text, "Load light: cannot read %.400s", name);
        redline(text);
        return 0;
    }
    zu_base_insertlight(base, "");
    // The file's content goes into the nameless light just appended. The loaded light remains this
    // function's own after the merge and has to be freed here.
    zu_light_merge(zu_base_getindexedlight(base, zu_base_getnblight(base) - 1), loaded);
    zu_light_free(loaded);
    return 0;
}

int zu_baseed_savelight(zu_tbase *base, int index, const char *path)
{
    if (base == nullptr) return 0;
    index = zu_baseed_selectindex("Select light", zu_base_getnblight(base), lightname, base, index);
    if (index < 0) return 0;
    tstr name = "";
    if (path != nullptr) zu_str_copy(name, path);
    if (name[0] == 0) zu_winbox_fileselect("Save light", "lgh", name, -1, -1);
    if (name[0] == 0) return 0;
    // The light is chosen before the file, and leaving either choice ends the save with nothing
    // written.
    savelightfile(zu_base_getindexedlight(base, index), name);
    return 0;
}

int zu_baseed_optimizelight(zu_tbase *base)
{
    if (base == nullptr) return 0;
    int32_t maximum = 10, attenuation = 2;
    zu_winbox_modify("Max lights", &maximum, 1, 65536, -1, -1);
    zu_winbox_modify("Attenuation", &attenuation, 1, 8, -1, -1);
    zu_base_optimizelight(base, maximum, (float)attenuation);
    return 0;
}

int zu_baseed_scalelight(zu_tbase *base)
{
    if (base == nullptr) return 0;
    int32_t factor = 100;
    zu_winbox_modify("Scale factor", &factor, 1, 100000, -1, -1);
    // The factor is entered in percent: 100 leaves a factor of 1.0, 250 gives 2.5, and the limits
    // 1 and 100000 give 0.01 and 1000.
    zu_base_scalelight(base, (float)((double)factor / 100.0));
    return 0;
}

// Unlike the actor window, each pass here first handles the controls used in the last window test,
// then refreshes position and radius, and draws last. Position and radius are thus filled in
// before the window is first drawn.
int zu_baseed_lightproperty(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    index = zu_baseed_selectindex("Select light", zu_base_getnblight(base), lightname, base, index);
    if (index < 0) return 0;
    zu_baseed_aquirecamera(base);
    zu_twbwindow *w = zu_baseed_windowopen("Light property", 300, 71);
    if (w == nullptr) return 0;
    zu_tlight *l = zu_base_getindexedlight(base, index);
    // Name, colour and flags are the dialog's own from here on.
    tstr name;
    zu_str_copy(name, l->name);
    // The colour control works on four values, with spare in front, so color[i] sits at colour[i +
    // 1]. The Color handler below has to keep the same shift.
    int32_t colour[4] = {l->spare, l->color[0], l->color[1], l->color[2]};
    int32_t flags = l->flags, pos[3] = {0, 0, 0}, radius = 0, mask = 7;
    zu_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, name, 0);
    zu_winbox_windowcreatelineressource(w, "Line", "", 1, 14, 298, 0);
    zu_winbox_windowcreateintinputressource(w, "Radius", "Radius", 2, 19, 5, 0, 2147483647, &radius, 0);
    static const char *const posname[3] = {"Posx", "Posy", "Posz"};
    for (int i = 0; i < 3; i++)
        zu_winbox_windowcreateintinputressource(w, posname[i], posname[i], 2, 31 + 12 * i, 10, POSMIN, POSMAX,
                                                &pos[i], 0);
    zu_winbox_windowcreatecolorressource(w, "Color", "Color", 74, 19, &colour[0], &colour[1], &colour[2],
                                         &colour[3], 0);
    zu_baseed_axisboxes(w, 74, 31, &mask);
    // Each row gives a box its text, its place and its bit in the flags. The text is also the
    // control's name, and the handler loop finds the box by it.
    static const struct {
        const char *text;
        int x, y, mask;
    } boxes[] = {{"Disabled", 149, 19, 1},
                 {"Ambient", 149, 29, 16},
                 {"Project to world", 223, 19, 2},
                 {"Project to actor", 223, 29, 4},
                 {"Project shadow", 223, 39, 8}};
    // All boxes work on the same flags variable, each on its own bit: Project to world (2)
    // together with Project shadow (8) makes 10. Bits without a box keep the value they had in the
    // light.
    for (const auto &b : boxes)
        zu_winbox_windowcreatecheckboxressource(w, b.text, b.text, b.x, b.y, b.mask, 0, &flags, 0);
    zu_winbox_windowcreatebuttonressource(w, "Move", "Move", nullptr, 149, 59, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Goto camera", "Goto camera", nullptr, 172, 59, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Locate", "Locate", nullptr, 223, 59, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Edit field", "Edit field", nullptr, 254, 59, 0, 0, 0);
    int32_t clickx = -1, clicky = -1;
    tlightedit edit{base, index};
    do {
        zu_keyboard_inkey();
        l = zu_base_getindexedlight(base, index);
        if (l == nullptr) break;
        bool edited = false;
        auto hit = [&](const char *control) {
            if (zu_winbox_windowtestressource(w, control) == 0) return false;
            edited = true;
            return true;
        };
        if (hit("Name")) zu_light_setname(l, name);
        // As in the actor window, just the typed axis is written, so the others keep their
        // fractions.
        for (int i = 0; i < 3; i++)
            if (hit(posname[i])) l->firstpos[i] = l->pos[i] = (float)pos[i];
        // Written only when typed, so a radius of 12.5, shown as 12, is not cut by merely opening
        // the window.
        if (hit("Radius")) l->radius = (float)radius;
        if (hit("Color")) {
            l->spare = colour[0];
            for (int i = 0; i < 3; i++)
                l->color[i] = colour[i + 1];
        }
        // Whichever box was used, the whole variable is copied, as it already holds the state of
        // all of them.
        for (const auto &b : boxes)
            if (hit(b.text)) l->flags = flags;
        if (hit("Edit field")) zu_light_setfield(l, zu_baseed_editfield(l->field.get(), "Light field", 0));
        if (hit("Move")) {
            tbaseeddrag drag;
            drag.base = base;
            drag.axismask = mask;
            drag.clickx = &clickx;
            drag.clicky = &clicky;
            drag.window = w;
            drag.add = lightmove;
            drag.user = &edit;
            // This and the next two options are set for lights alone; the actor and shadow drags
            // leave them at their defaults.
            drag.pitchonly = 1;
            drag.keepclick = 1;
            drag.nokeyread = 1;
            zu_baseed_drag(&drag);
            l = zu_base_getindexedlight(base, index);
        }
        if (hit("Goto camera")) {
            float p[3];
            zu_baseed_gotocamera(base, 1, p);
            zu_light_setfirstpos(l, p[0], p[1], p[2]);
        }
        if (hit("Locate")) zu_baseed_locate(base, l->firstpos);
        if (edited) zu_baseed_edited(w);
        // Fetched once more, since the handlers above may have run a drag or an editor. A light
        // that is gone ends the window before its values are read.
        l = zu_base_getindexedlight(base, index);
        if (l == nullptr) break;
        for (int i = 0; i < 3; i++)
            pos[i] = shown(l->firstpos[i]);
        // 2147483520 is the largest float below 2147483648, and it still converts exactly.
        // Anything above shows as 2147483647, the top of this input, where shown() would stop at
        // POSMAX, one less.
        radius = l->radius > 2147483520.0f ? 2147483647 : shown(l->radius);
        zu_winbox_windowdisplay(w);
    } while (zu_winbox_windowtest(w, &clickx, &clicky) != -1);
    zu_winbox_windowkill(w);
    showall(base);
    zu_baseed_updatecamera(base);
    return 0;
}

// ---- Shadow entries -----------------------------------------------------------------

namespace {

// A shadow entry is reached through the base and its index, with no pointer to hold, so the drag
// callbacks read its values, change one axis and write all three back.
struct tshadowedit {
    zu_tbase *base;
    int index;
};

void shadowmove(void *user, int axis, int delta)
{
    auto *e = static_cast<tshadowedit *>(user);
    float p[3] = {0.0f, 0.0f, 0.0f};
    zu_base_getshadowpos(e->base, e->index, &p[0], &p[1], &p[2]);
    p[axis] += (float)delta;
    zu_base_setshadowpos(e->base, e->index, p[0], p[1], p[2]);
}

void shadowturn(void *user, int axis, int delta)
{
    auto *e = static_cast<tshadowedit *>(user);
    int a[3] = {0, 0, 0};
    zu_base_getshadowang(e->base, e->index, &a[0], &a[1], &a[2]);
    a[axis] += delta;
    zu_base_setshadowang(e->base, e->index, a[0], a[1], a[2]);
}

// The short-name list; -1 when it is closed, so that a cancel keeps the
// mode the entry has.
int chooserender()
{
    tstr text;
    // The entry number is the mode itself, so the list's answer can be used as a render mode
    // without a lookup.
    for (int mode = 0; mode < 26; mode++) {
        zu_baseed_getindexedrendershortname(mode, text);
        zu_winbox_addselect(mode, text, 0);
    }
    return zu_winbox_select("Select shader", nullptr, nullptr, -1, -1, 0);
}

// The project outline's chosen entry into text; 0 when nothing was chosen.
int browse(char *text)
{
    zu_twinboxtreeselect *outline = zu_winbox_texteditorcreatetreeselect(nullptr);
    if (outline == nullptr) return 0;
    // The choice goes into a buffer of its own first, so a cancelled selection leaves the caller's
    // text as it was.
    tstr chosen = "";
    int32_t entry = -1;
    const int position = zu_winbox_treeselect(outline, "Tree selection", &entry, chosen, -1, -1);
    // Closed before the result is tested, so the outline is released on both paths.
    zu_winbox_closetreeselect(outline);
    if (position < 0) return 0;
    zu_str_copy(text, chosen);
    return 1;
}

struct tshadowdialog {
    // As with the actor dialog, the window's inputs point at these fields, so the object must
    // outlive the window.
    tstr sector = "", object = "", material = "", render = "";
    int32_t pos[3] = {0, 0, 0}, ang[3] = {0, 0, 0}, colour[4] = {0, 0, 0, 0};
    int32_t lod1 = 0, lod2 = 0, mask = 7;

    // Run at the end of each pass, after the handlers and before drawing. A value the entry did
    // not take is therefore replaced by the one it has.
    void read(zu_tbase *base, int index)
    {
        zu_base_getshadowname(base, index, sector, object);
        const char *m = zu_base_getshadowmaterialname(base, index);
        zu_str_copy(material, m != nullptr ? m : "");
        float p[3] = {0.0f, 0.0f, 0.0f};
        zu_base_getshadowpos(base, index, &p[0], &p[1], &p[2]);
        for (int i = 0; i < 3; i++)
            pos[i] = shown(p[i]);
        zu_base_getshadowang(base, index, &ang[0], &ang[1], &ang[2]);
        zu_base_getshadowcolor(base, index, &colour[0], &colour[1], &colour[2], &colour[3]);
        // The input shows the mode as its short name; the Render handler turns the text back into
        // a mode.
        zu_baseed_getindexedrendershortname(zu_base_getshadowrender(base, index), render);
        lod1 = shown(zu_base_getshadowdistancelod1(base, index));
        lod2 = shown(zu_base_getshadowdistancelod2(base, index));
    }
};

} // namespace

int zu_baseed_insertshadow(zu_tbase *base)
{
    if (base == nullptr) return 0;
    // Placeholder names, to be replaced in the property window that opens at the end.
    zu_base_insertshadow(base, "Null_sector", "Null_obj3d");
    const int last = zu_base_getnbshadow(base) - 1;
    // Nothing to place or edit if the base has no shadow entry even after the insert.
    if (last < 0) return 0;
    float p[3];
    zu_baseed_getdroppoint(base, &p[0], &p[1], &p[2]);
    zu_base_setshadowpos(base, last, p[0], p[1], p[2]);
    return zu_baseed_shadowproperty(base, last);
}

int zu_baseed_deleteshadow(zu_tbase *base)
{
    if (base == nullptr) return 0;
    for (;;) {
        const int index =
            zu_baseed_selectindex("Select shadow to delete", zu_base_getnbshadow(base), shadowname, base, -1);
        if (index < 0) break;
        // Must stand before the deletion, as for the actors: it records the camera that restore()
        // puts back.
        tkeptcamera camera(base);
        zu_base_deleteshadow(base, index);
        camera.restore();
    }
    return 0;
}

int zu_baseed_shadowproperty(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    index = zu_baseed_selectindex("Select shadow", zu_base_getnbshadow(base), shadowname, base, index);
    if (index < 0) return 0;
    zu_twbwindow *w = zu_baseed_windowopen("Shadow property", 280, 112);
    if (w == nullptr) return 0;
    tshadowdialog d;
    zu_winbox_windowcreatecharinputressource(w, "Sectorname", "Sectorname", 2, 2, 48, d.sector, 0);
    zu_winbox_windowcreatecharinputressource(w, "Obj3dname", "Obj3dname", 2, 15, 48, d.object, 0);
    zu_winbox_windowcreatecharinputressource(w, "Materialname", "Materialname", 2, 28, 48, d.material, 0);
    zu_winbox_windowcreatebuttonressource(w, "Browsename", "Browse", nullptr, 250, 2, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Browseobj3d", "Browse", nullptr, 250, 15, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Browsematerial", "Browse", nullptr, 250, 28, 0, 0, 0);
    zu_winbox_windowcreatelineressource(w, "Line", "", 2, 41, 278, 0);
    static const char *const posname[3] = {"Posx", "Posy", "Posz"};
    static const char *const angname[3] = {"Angx", "Angy", "Angz"};
    for (int i = 0; i < 3; i++) {
        zu_winbox_windowcreateintinputressource(w, posname[i], posname[i], 2, 47 + 12 * i, 10, POSMIN, POSMAX,
                                                &d.pos[i], 0);
        zu_winbox_windowcreateintinputressource(w, angname[i], angname[i], 74, 47 + 12 * i, 5, 0, 8191, &d.ang[i],
                                                0);
    }
    zu_baseed_axisboxes(w, 145, 47, &d.mask);
    zu_winbox_windowcreatecolorressource(w, "Color", "Color", 203, 47, &d.colour[0], &d.colour[1], &d.colour[2],
                                         &d.colour[3], 0);
    zu_winbox_windowcreatecharinputressource(w, "Render", "Render", 203, 59, 4, d.render, 0);
    zu_winbox_windowcreatebuttonressource(w, "Select render", "Select", nullptr, 248, 58, 0, 0, 0);
    zu_winbox_windowcreateintinputressource(w, "DLod1", "DLod1", 203, 71, 5, 0, 2147483647, &d.lod1, 0);
    zu_winbox_windowcreateintinputressource(w, "DLod2", "DLod2", 203, 83, 5, 0, 2147483647, &d.lod2, 0);
    zu_winbox_windowcreatelineressource(w, "Line2", "", 1, 95, 278, 0);
    zu_winbox_windowcreatebuttonressource(w, "Move", "Move", nullptr, 1, 100, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Rotate", "Rotate", nullptr, 24, 100, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Goto camera", "Goto camera", nullptr, 55, 100, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Find floor", "Find floor", nullptr, 106, 100, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Cursor cast", "Cursor cast", nullptr, 153, 100, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Locate", "Locate", nullptr, 204, 100, 0, 0, 0);
    int32_t clickx = -1, clicky = -1;
    tshadowedit edit{base, index};
    do {
        // A rename onto another entry's names drops the later of the two:
        // the window goes on with whatever entry now sits at its index.
        if (index >= zu_base_getnbshadow(base)) break;
        // Set by some controls and not by others, so hit() here does not mark an edit by itself as
        // it does in the other two windows. A new handler has to set it where it wants
        // zu_baseed_edited called.
        bool redraw = false;
        auto hit = [&](const char *control) { return zu_winbox_windowtestressource(w, control) != 0; };
        auto shown3 = [](const int32_t *v, float *f) {
            for (int i = 0; i < 3; i++)
                f[i] = (float)v[i];
        };
        // An entry's name is the pair of sector and object, so a change of either half sends both.
        if (hit("Sectorname")) zu_base_setshadowname(base, index, d.sector, d.object);
        if (hit("Obj3dname")) zu_base_setshadowname(base, index, d.sector, d.object);
        // The outline opens only when the button was used, and the rename follows only when
        // something was chosen.
        if (hit("Browsename") && browse(d.sector)) zu_base_setshadowname(base, index, d.sector, d.object);
        if (hit("Browseobj3d") && browse(d.object)) zu_base_setshadowname(base, index, d.sector, d.object);
        // Tested again because the renames above can shorten the list. If entry 5 of 6 takes the
        // names of entry 2, it is dropped, five remain, and index 5 no longer exists.
        if (index >= zu_base_getnbshadow(base)) break;
        if (hit("Materialname")) zu_base_setshadowmaterialname(base, index, d.material);
        if (hit("Browsematerial") && browse(d.material)) zu_base_setshadowmaterialname(base, index, d.material);
        for (int i = 0; i < 3; i++)
            if (hit(posname[i])) {
                // The base takes a position as a whole, so the typed axis goes in together with
                // the window's whole-number copies of the other two.
                float p[3];
                shown3(d.pos, p);
                zu_base_setshadowpos(base, index, p[0], p[1], p[2]);
                redraw = true;
            }
        for (int i = 0; i < 3; i++)
            if (hit(angname[i])) {
                zu_base_setshadowang(base, index, d.ang[0], d.ang[1], d.ang[2]);
                redraw = true;
            }
        if (hit("Color")) {
            zu_base_setshadowcolor(base, index, d.colour[0], d.colour[1], d.colour[2], d.colour[3]);
            redraw = true;
        }
        if (hit("Render")) {
            // A text that is no short name keeps the mode, shown again below.
            const int mode = zu_baseed_getrendershortnameindex(d.render);
            // A negative index means the text matched no short name.
            if (mode >= 0) zu_base_setshadowrender(base, index, mode);
        }
        if (hit("Select render")) {
            const int mode = chooserender();
            if (mode >= 0) zu_base_setshadowrender(base, index, mode);
        }
        if (hit("DLod1")) {
            zu_base_setshadowdistancelod1(base, index, (float)d.lod1);
            redraw = true;
        }
        if (hit("DLod2")) {
            zu_base_setshadowdistancelod2(base, index, (float)d.lod2);
            redraw = true;
        }
        for (const bool turn : {false, true})
            if (hit(turn ? "Rotate" : "Move")) {
                tbaseeddrag drag;
                drag.base = base;
                drag.axismask = d.mask;
                drag.clickx = &clickx;
                drag.clicky = &clicky;
                drag.window = w;
                // The callbacks find the entry through edit, which holds the same index as this
                // window.
                drag.add = turn ? shadowturn : shadowmove;
                drag.user = &edit;
                zu_baseed_drag(&drag);
            }
        if (hit("Goto camera")) {
            // c points into the editor's shared state, so reading the camera here also brings
            // ptr_tbaseed.camerapos up to date.
            float *c = ptr_tbaseed.camerapos;
            zu_base_getcamerapos(base, &c[0], &c[1], &c[2]);
            zu_base_setshadowpos(base, index, c[0], c[1], c[2]);
            redraw = true;
        }
        if (hit("Find floor")) {
            float p[3], y = 0.0f;
            shown3(d.pos, p);
            // The floor gives the height alone; x and z come from the window's copies. Without a
            // floor the entry is not written.
            if (zu_baseed_findfloor(base, p, &y)) zu_base_setshadowpos(base, index, p[0], y, p[2]);
            redraw = true;
        }
        if (hit("Cursor cast")) {
            float p[3];
            // The cast starts from the entry's exact position, not from the window's whole
            // numbers, and the result is written back only if it succeeds.
            zu_base_getshadowpos(base, index, &p[0], &p[1], &p[2]);
            if (zu_baseed_cursorcast(base, p)) zu_base_setshadowpos(base, index, p[0], p[1], p[2]);
            redraw = true;
        }
        if (hit("Locate")) {
            float p[3];
            zu_base_getshadowpos(base, index, &p[0], &p[1], &p[2]);
            zu_baseed_locate(base, p);
            redraw = true;
        }
        if (redraw) zu_baseed_edited(w);
        // Comes after all handlers, so the window shows what the base holds now, including the
        // results of drags and casts.
        d.read(base, index);
        zu_winbox_windowdisplay(w);
    } while (zu_winbox_windowtest(w, &clickx, &clicky) != -1);
    zu_winbox_windowkill(w);
    return 0;
}
