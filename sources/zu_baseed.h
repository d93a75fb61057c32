// Velkoran Zu base editor: the level editor's one state record. It edits a
// base (a level), or a world or a scene on their own, keeps the open project
// with its script units, and owns the editor view (camera, 3D cursor, frame).
// The record lives in the global itself, not behind a pointer; the kernel
// lays it down at start-up and clears it at shut-down.
#pragma once

#include "zu_types.h"

struct zu_tscn3d;
struct zu_tworld3d;
struct zu_tbase;
struct zu_teng3dmatrix;
struct zu_txarray;
struct zu_tfield;
struct zu_twex;
struct zu_twbtexteditor;

// One script unit of the open project, a cell of the unit array.
#define ZU_BASEED_BASICCOMPILE 1    // the build compiles the text
#define ZU_BASEED_BASICRECOMPILE 2  // the text changed since its object code
#define ZU_BASEED_BASICAUTOSAVE 4   // the text lives in a file, re-read and written
#define ZU_BASEED_BASICHEADER 8     // part of the precompiled header
struct tbaseedbasic {
    int32_t flags;
    zu_twbtexteditor *document; // owned; its name is the unit's name
    tstr level;                 // "" every level, else one base's name
    tstr wxxname;               // compiled module standing for the unit
    tstr location;              // text file; "" means the document's name
    int32_t cursorline;
    int32_t cursorcolumn;
    int32_t objectsize;         // 0 for none
    uint8_t *object;            // owned image of a compiled class
};

struct tbaseed {
    int32_t editmode; // 0 none, 1 editor view or fast view, 2 play test
    // The view frame's margins in pixels, written by the desktop's layout.
    int32_t topmargin;
    int32_t bottommargin;
    int32_t leftmargin;
    int32_t rightmargin;
    zu_tscn3d *scn3d;            // the scene edited on its own
    int32_t currentobj3d;        // current object of the edited scene
    zu_txarray *selectionobj3d;  // selected objects of the edited scene, int cells
    zu_tworld3d *world3d;        // the world edited on its own
    zu_tbase *base;              // the base being edited
    float cameraspeed;           // speed of the navigation commands
    zu_teng3dmatrix *viewmatrix; // owned: the camera rotation of each viewport
    zu_teng3dmatrix *workmatrix; // owned: rotation of the link arrows
    // The open project (precompiled header, script units, folder, file).
    int32_t precompiledheadersize;
    uint8_t *precompiledheader;
    int32_t nbbasic;
    tbaseedbasic *basic;
    tstr workingdirectory;
    tstr projectfile;
    tstr scn3dfile;
    tstr world3dfile;
    tstr basefile;
    tstr password; // typed by the user; never written to any file
    zu_tfield *projectfield;
    float camerapos[3];    // editor camera; y points down
    int32_t cameraang[3];  // 8192 units per turn
    float cursorpos[3];    // 3D cursor
    int32_t viewmodekey;   // index of "velkoran_viewmode" in the options store, -1 when missing
    int32_t cursormode;    // 0 or 1
    zu_tscn3d *helpermodel; // owned: shown as the model and actor "helpermodel"
    int32_t helpermodelindex;
};

extern tbaseed ptr_tbaseed;

void zu_baseed_install(void);
// Frees the selection and both matrices and clears the record. The project,
// the edited objects and the helper model are zu_baseed_exit's to free.
void zu_baseed_uninstall(void);
// Registers the base editor's script operations on a class (null: the
// native callback registry).
int zu_baseed_ginstall(zu_twex *wexclass);

zu_tscn3d *zu_baseed_getptrscn3d(void);
// The editor takes the scene; the caller frees the one it replaces first.
// Resets the current object and the selection.
void zu_baseed_setptrscn3d(zu_tscn3d *scene);

// ---- State, accessors, refresh and status ----

// Frees the project's parts that are open, the helper model and the
// edited base, world and scene, deletes the script plug-ins and forgets
// the file names. The desktop's File > Exit.
int zu_baseed_exit(void);
zu_tworld3d *zu_baseed_getptrworld3d(void);
void zu_baseed_setptrworld3d(zu_tworld3d *world);
zu_tbase *zu_baseed_getptrbase(void);
void zu_baseed_setptrbase(zu_tbase *base);
zu_tscn3d *zu_baseed_gethelpermodel(void);
void zu_baseed_sethelpermodel(zu_tscn3d *scene);
// 0 nothing of the editor on screen, 1 editor view or fast view, 2 play
// test. The level's install and restart load its program only at 0 or
// with the option "baseeditor_fastrendering" at 0.
int zu_baseed_geteditmode(void);
int zu_baseed_seteditmode(int mode);
// The project's script units sorted by name, its texture-cache keys, and
// with a base its lists sorted by name (case ignored, stable), actors
// keeping their models.
int zu_baseed_update(zu_tbase *base);
// Name order of the lists' cells: 1 when a's name sorts after b's (A-Z
// folded), else 0. Cells as the base keeps them: address words of models,
// actors, bitmap materials, paths, graphs and event boxes; inline lights
// and shadow entries.
int zu_baseed_updatebasiccb(void *a, void *b, void *user);
int zu_baseed_updatemodelcb(void *a, void *b, void *user);
int zu_baseed_updateactorcb(void *a, void *b, void *user);
int zu_baseed_updatelightcb(void *a, void *b, void *user);
int zu_baseed_updatebaseshadowcb(void *a, void *b, void *user);
int zu_baseed_updatebitmapcb(void *a, void *b, void *user);
int zu_baseed_updatepathcb(void *a, void *b, void *user);
int zu_baseed_updatepathfindcb(void *a, void *b, void *user);
int zu_baseed_updateeventboxcb(void *a, void *b, void *user);
// The base's status block on the console, then the console window.
int zu_baseed_printstatus(zu_tbase *base);

// ---- Base files and base-wide tools ----

// Highest key index a scene object "path-<name>-<n>" may set: beyond it the
// object is skipped with a red console line instead of growing the path
// without end.
#define ZU_BASEED_MAXPATHKEY 4095

// The commands that return a base hand back the base to edit from now on:
// on a cancel or a failed load that is still the base given, which is
// freed only once its successor has loaded.
zu_tbase *zu_baseed_newbase(zu_tbase *base);
int zu_baseed_setbasename(zu_tbase *base);
zu_tbase *zu_baseed_loadbase(zu_tbase *base, const char *path);
// As loadbase, and the loaded base's program is dropped, so that a level
// whose scripts fail opens for editing.
zu_tbase *zu_baseed_safeloadbase(zu_tbase *base, const char *path);
// Saves go through the safe save: a failed write keeps the old file (and
// its ".bak"), prints "<operation>: cannot write <file>" in red and keeps
// the remembered name. 1 written, 0 nothing to do or cancelled, -1 failed.
int zu_baseed_saveasbase(zu_tbase *base, const char *path);
int zu_baseed_savebase(zu_tbase *base);
int zu_baseed_mergebase(zu_tbase *base, const char *path);
int zu_baseed_closebase(zu_tbase *base);
int zu_baseed_editbasefield(zu_tbase *base);
// The old program goes only once the chosen file has been read.
int zu_baseed_insertwxz(zu_tbase *base);
int zu_baseed_loadhelpermodel(void);
// Lights ("light_"), actors ("Actor-<name>-<model>"), path keys
// ("path-<name>-<n>"), graph nodes ("pathfind-<graph>-<node>") and event
// boxes ("eventbox_") from a scene's object names. Takes the scene over
// (it is freed, also without a base); null asks for a file.
int zu_baseed_importassetfromscn3d(zu_tbase *base, zu_tscn3d *scene);
int zu_baseed_optimizeanim(zu_tbase *base);
int zu_baseed_optimizetexture(zu_tbase *base);
int zu_baseed_generategeom(zu_tbase *base);

// ---- Render mode names ----

// out (512 bytes) gets the long or short name of mode, "" outside 0..25.
void zu_baseed_getindexedrendername(int mode, char *out);
void zu_baseed_getindexedrendershortname(int mode, char *out);
// The first mode whose name equals name ignoring case, -1 when none.
int zu_baseed_getrendernameindex(const char *name);
int zu_baseed_getrendershortnameindex(const char *name);
// The chosen mode from the 26 names in mode order; 0 when cancelled.
int zu_baseed_selectnamedrender(void);
int zu_baseed_selectshortnamedrender(void);
// ---- Editor camera, views and 3D cursor ----

// Camera (0, -1000, 2000) with angles 0, and the 3D cursor at the origin.
void zu_baseed_resetview(void);
// The presets change the angles only, never the position.
void zu_baseed_setfrontview(void);
void zu_baseed_setleftview(void);
void zu_baseed_settopview(void);
// View mode 0 -> 1 -> 2 -> 0, written back into the options store.
void zu_baseed_changeview(void);
int zu_baseed_getcursormode(void);
// Keeps bit 0 and clears the 3D cursor; the mode stored.
int zu_baseed_setcursormode(int mode);
// The 3D cursor, each coordinate truncated toward zero.
void zu_baseed_getcursorpos(int *x, int *y, int *z);
void zu_baseed_setcursorpos(int x, int y, int z);
// In cursor mode 1, places the 3D cursor where the mouse ray meets the
// base's world; 1 when it was placed.
int zu_baseed_updatecursorpos(zu_tbase *base);
// The base's camera into the editor camera, and back.
void zu_baseed_aquirecamera(zu_tbase *base);
void zu_baseed_updatecamera(zu_tbase *base);
// Where inserted and copied objects go: the 3D cursor in cursor mode 1,
// else what the camera looks at, the floor below it, or the camera itself.
void zu_baseed_getdroppoint(zu_tbase *base, float *x, float *y, float *z);

// ---- Editor view ----

// Edit mode 1; prepares the base (with the helper model), else the edited
// world or scene, for drawing.
int zu_baseed_installdisplay(zu_tbase *base);
// One frame of the editor view into the screen; presenting is the caller's.
void zu_baseed_display(zu_tbase *base);
// Undoes the install, keeps the camera moves, edit mode 0.
int zu_baseed_uninstalldisplay(zu_tbase *base);

// ---- Play test ----

// Runs the base with its scripts until they quit or escape is pressed: 0,
// or -1 when the base could not be installed (its program did not load).
int zu_baseed_test(zu_tbase *base);

// ---- World and scene edited on their own --------------------------------
// Commands that replace the record they are given (build, load) return the
// new one; the caller stores it and never uses the old handle again. A load
// frees the old record only once the new one has been read, so a cancelled
// dialog or an unreadable file keeps the work in hand. Saves go through the
// safe save and answer 1 written, 0 nothing to do or cancelled, -1 refused
// (a name no writer takes) or failed, after a red console line; only a
// written file becomes the remembered name.
zu_tworld3d *zu_baseed_buildworld3d(zu_tworld3d *world);
zu_tworld3d *zu_baseed_loadworld3d(zu_tworld3d *world);
int zu_baseed_saveworld3d(zu_tworld3d *world);
int zu_baseed_saveasworld3d(zu_tworld3d *world);
int zu_baseed_convertworld3dtoscn3d(zu_tworld3d *world);
int zu_baseed_mergeworld3duserdata(zu_tworld3d *world);
int zu_baseed_generateworld3dgeom(zu_tworld3d *world);
int zu_baseed_closeworld3d(zu_tworld3d *world);
// Free-camera walk-throughs of the editor camera; they end on escape.
int zu_baseed_testworld3d(zu_tworld3d *world);
int zu_baseed_testscn3d(zu_tscn3d *scene);
// The fast view of a base; with a null base the edited world or scene.
int zu_baseed_testbase(zu_tbase *base);

// Scene files by extension ("scn", "anm", "tlx", "obj", in any case).
zu_tscn3d *zu_baseed_loadscn3d(zu_tscn3d *scene);
int zu_baseed_savescn3d(zu_tscn3d *scene);
int zu_baseed_saveasscn3d(zu_tscn3d *scene);
int zu_baseed_mergescn3d(zu_tscn3d *scene);
int zu_baseed_closescn3d(zu_tscn3d *scene);

// Scene object selection: the current object and the selection cells.
int zu_baseed_scn3dobj3dselectcurrent(zu_tscn3d *scene);
int zu_baseed_scn3dobj3dselect(zu_tscn3d *scene);
int zu_baseed_scn3dobj3dunselect(zu_tscn3d *scene);
int zu_baseed_scn3dobj3dselecthierarchy(zu_tscn3d *scene);
int zu_baseed_scn3dobj3dunselecthierarchy(zu_tscn3d *scene);
int zu_baseed_scn3dobj3dselectall(zu_tscn3d *scene);
int zu_baseed_scn3dobj3dselectnone(zu_tscn3d *scene);
int zu_baseed_scn3dobj3dselectinvert(zu_tscn3d *scene);
int zu_baseed_scn3dobj3dselectvisible(zu_tscn3d *scene);
int zu_baseed_scn3dobj3dselecthided(zu_tscn3d *scene);
// Tree-list builders of the hierarchy commands and of link: the children of
// object, depth + 1 pairs of blanks before each name.
int zu_baseed_addscn3dobj3dselecthierarchy(zu_tscn3d *scene, int object, int depth);
int zu_baseed_addscn3dobj3dunselecthierarchy(zu_tscn3d *scene, int object, int depth);
int zu_baseed_scn3dobj3dlinkaddselect(zu_tscn3d *scene, int object, int depth);

// Scene object and texture editing: on the selection, or on the current
// object when nothing is selected.
int zu_baseed_scn3dobj3dlink(zu_tscn3d *scene);
int zu_baseed_scn3dobj3ddelete(zu_tscn3d *scene);
int zu_baseed_scn3dobj3dsetshader(zu_tscn3d *scene);
int zu_baseed_scn3dobj3dhide(zu_tscn3d *scene);
int zu_baseed_scn3dobj3dunhide(zu_tscn3d *scene);
int zu_baseed_scn3dobj3dfacemap(zu_tscn3d *scene);
int zu_baseed_scn3dobj3dcubemap(zu_tscn3d *scene);
int zu_baseed_scn3dobj3dspheremap(zu_tscn3d *scene);
int zu_baseed_scn3dobj3dsetcollisionid(zu_tscn3d *scene);
int zu_baseed_scn3dobj3dcreatebox(zu_tscn3d *scene);
int zu_baseed_scn3dobj3dcreatesphere(zu_tscn3d *scene);
int zu_baseed_scn3dtextureproperty(zu_tscn3d *scene);
int zu_baseed_scn3dtextureinsert(zu_tscn3d *scene);
int zu_baseed_scn3dtexturedelete(zu_tscn3d *scene);
int zu_baseed_scn3dtexturereplace(zu_tscn3d *scene);

// The free-camera control shared by the walk-throughs: one frame moves and
// turns the editor camera from the mouse, the wheel and the keys '+', '-'
// and 'c' (collision), t being the frame time in milliseconds.
struct tbaseedflight {
    int32_t collision = 0; // 'c' toggles it
    int32_t pitch = 0;     // turn velocities
    int32_t yaw = 0;
    int32_t counter = 0; // milliseconds flown, the world's animation count
};
// Rotates (a, b, c) by the camera's angles and adds it to its position.
void zu_baseed_flystep(float a, float b, float c);
// One frame's decay of a turn velocity.
int zu_baseed_decayturn(int velocity);
// Returns the key the frame acted on: the typed key, or the last key with
// lastkey set. scaledturn turns by velocity x t / 64, else by the velocity.
int zu_baseed_flightframe(tbaseedflight *flight, int t, int lastkey, int scaledturn);

// ---- Property windows and mouse drag editing ----
// The object windows (actors, lights, shadow entries, bundles, event
// boxes, paths, models, graphs, animations) share these pieces: each window
// picks its object with zu_baseed_selectindex, opens with
// zu_baseed_windowopen, creates its own controls and polls them, calls
// zu_baseed_edited after each applied edit and looks its object up again by
// index, and runs its "Move", "Rotate" or "Size" button through
// zu_baseed_drag with a callback that adds to the edited value.

struct zu_twbwindow;
struct zu_tfield;

// Writes the name of object index into out (a 512-byte string).
typedef void (*zu_tbaseedname)(void *user, int index, char *out);

// Step 1 of every window and command that takes an index: -1 offers the
// count names in the sorted selection list titled title ("Select actor")
// and takes the chosen entry's position as built. Answers an index in
// 0..count-1, or -1 (cancelled, or outside the objects) to open nothing.
int zu_baseed_selectindex(const char *title, int count, zu_tbaseedname name, void *user, int index);
// "Copy field" and the like: the chosen index, or -1 when the list is
// cancelled or the chosen entry is self.
int zu_baseed_selectother(const char *title, int count, zu_tbaseedname name, void *user, int self);

// The window of a property command: a client area of w by h units centred
// on the screen with the toolkit's colours; null when the toolkit has no
// window to give.
zu_twbwindow *zu_baseed_windowopen(const char *title, int w, int h);
// The three axis boxes "Move x", "Move y", "Move z" at x and the three
// rows y0, y0 + 12, y0 + 24, on the window's axis mask (bits 1, 2, 4).
void zu_baseed_axisboxes(zu_twbwindow *w, int x, int y0, int32_t *mask);
// After an applied edit: the desktop redrawn and the window's saved
// screen area refreshed (a null window only redraws).
void zu_baseed_edited(zu_twbwindow *w);

// The drag of "Move", "Rotate" and "Size": a 3D view loop until Escape.
// The middle button moves the value along the current axis by the mouse's
// horizontal motion through add (axis 0 x, 1 y, 2 z); add looks the object
// up by its index, since the base is installed while the loop runs. The
// other buttons and the wheel fly the camera as in the view loops.
struct tbaseeddrag {
    zu_tbase *base = nullptr;
    int32_t axismask = 7;         // the window's "Move x", "Move y", "Move z"
    int32_t *clickx = nullptr;    // the window test's click position: set to
    int32_t *clicky = nullptr;    // -1, -1 after the drag unless keepclick
    zu_twbwindow *window = nullptr; // its saved area refreshed at the end
    void (*add)(void *user, int axis, int delta) = nullptr;
    void *user = nullptr;
    int32_t pitchonly = 0; // the camera turns only up and down
    int32_t keepclick = 0; // the click position stays as it was
    int32_t nokeyread = 0; // the window reads a key each pass itself
};
void zu_baseed_drag(tbaseeddrag *drag);
// Ready-made adders for values that do not move while the loop runs:
// user points at three floats or three ints.
void zu_baseed_dragaddfloat(void *user, int axis, int delta);
void zu_baseed_dragaddint(void *user, int axis, int delta);
// The axis state machine of the drag: 0, 2, 4 name the next axis x, y, z
// and 6 none; the odd values mean a drag under way on it.
int zu_baseed_dragstartaxis(int mask);
int zu_baseed_dragaxiskey(int state, int key, int mask);
// The axis after a released drag.
int zu_baseed_dragnextaxis(int state, int mask);
// '+' makes the camera speed 2 x speed + 1, '-' halves it.
void zu_baseed_speedkey(int key);

// The shared buttons, on a position the window reads and stores itself.
// "Goto camera": the editor camera takes the base camera's position (and
// its angles with angles set); pos gets that position.
void zu_baseed_gotocamera(zu_tbase *base, int angles, float *pos);
// "Locate": the editor camera and the base camera move to pos.
void zu_baseed_locate(zu_tbase *base, const float *pos);
// "Find floor": 1 and the floor's y under pos in *y, or 0 (no hit).
int zu_baseed_findfloor(zu_tbase *base, const float *pos, float *y);
// "Cursor cast": in cursor mode 0 the point the camera looks at, in mode 1
// the 3D cursor; 1 with pos set, 0 (pos unchanged) when nothing is hit.
int zu_baseed_cursorcast(zu_tbase *base, float *pos);
// "Edit field": the field editor titled title over field (a new one when
// null) with the project's outline; returns the field to store. With
// dropempty a field without keys, graph or text is freed and null returned:
// the object lets go of its field before the call, never freeing it again.
zu_tfield *zu_baseed_editfield(zu_tfield *field, const char *title, int dropempty);
// "Copy field": own freed, a copy of source returned.
zu_tfield *zu_baseed_replacefield(zu_tfield *own, zu_tfield *source);

// The "View" menu's camera loops, until Escape: "Move view" flies, "Rotate
// view" orbits a point ahead of the camera, "Pan view" slides. With a base
// they fly its camera, else the editor camera over the edited world or
// scene.
void zu_baseed_move(zu_tbase *base);
void zu_baseed_rotate(zu_tbase *base);
void zu_baseed_pan(zu_tbase *base);

// ---- Actors, lights and shadow entries ----
// The commands take the edited base and, where there is one, an index
// (-1 asks with a list); a null base or an index outside the list does
// nothing. The property windows apply each edit at once.

// An actor name made from a model's: its name and the smallest n from 0
// for which the base has no actor of that name (65535 at most).
void zu_baseed_actorname(zu_tbase *base, const char *model, char *out);
int zu_baseed_insertactor(zu_tbase *base);
int zu_baseed_copyactor(zu_tbase *base, int index);
// Scatters copies about the point the camera looks at; with collisions
// each copy stands on the floor below it or is dropped, and copies that
// overlap another actor go.
int zu_baseed_copymultipleactor(zu_tbase *base, int index);
int zu_baseed_deleteactor(zu_tbase *base);
int zu_baseed_actorproperty(zu_tbase *base, int index);
int zu_baseed_actoreditfield(zu_tbase *base, int index);

int zu_baseed_insertlight(zu_tbase *base);
int zu_baseed_deletelight(zu_tbase *base);
// Single-light "lgh" files; an empty path asks. A save goes through the
// safe save and prints a red line when it fails.
int zu_baseed_loadlight(zu_tbase *base, const char *path);
int zu_baseed_savelight(zu_tbase *base, int index, const char *path);
int zu_baseed_lightproperty(zu_tbase *base, int index);
int zu_baseed_optimizelight(zu_tbase *base);
int zu_baseed_scalelight(zu_tbase *base);

int zu_baseed_insertshadow(zu_tbase *base);
int zu_baseed_deleteshadow(zu_tbase *base);
// A render text that is no short name, or a cancelled render list, keeps
// the entry's render mode.
int zu_baseed_shadowproperty(zu_tbase *base, int index);
// ---- Script units ----

// Accessors of the open project's units. An index outside 0..count-1 makes
// a getter answer 0 or null (outputs untouched) and a setter do nothing.
int zu_baseed_getnbbasic(void);
zu_twbtexteditor *zu_baseed_getindexedbasic(int index);
// The first unit whose document name equals name, case ignored.
zu_twbtexteditor *zu_baseed_getnamedbasic(const char *name);
// The unit's index by document name (case ignored), -1 when none.
int zu_baseed_getnamedbasicindex(const char *name);
// Packs the document and makes it the unit's; the caller frees the one it
// replaces.
int zu_baseed_setindexedbasic(int index, zu_twbtexteditor *document);
char *zu_baseed_basicgetlevel(int index);
char *zu_baseed_basicgetwxxname(int index);
char *zu_baseed_basicgetlocation(int index);
int zu_baseed_basicsetlevel(int index, const char *text);
int zu_baseed_basicsetwxxname(int index, const char *text);
int zu_baseed_basicsetlocation(int index, const char *text);
int zu_baseed_basicgetpos(int index, int *line, int *column);
int zu_baseed_basicsetpos(int index, int line, int column);
// The object code as the unit keeps it, not copied.
int zu_baseed_basicgetobject(int index, int *size, void **object);
// Takes ownership; the caller frees what it replaces.
int zu_baseed_basicsetobject(int index, int size, void *object);
int zu_baseed_basicfreeobject(int index);
int zu_baseed_basicsetflagcompile(int index);
int zu_baseed_basicresetflagcompile(int index);
int zu_baseed_basicgetflagcompile(int index);
int zu_baseed_basicsetflagrecompile(int index);
int zu_baseed_basicresetflagrecompile(int index);
int zu_baseed_basicgetflagrecompile(int index);
int zu_baseed_basicsetflagautosave(int index);
int zu_baseed_basicresetflagautosave(int index);
int zu_baseed_basicgetflagautosave(int index);
// Sets the bit when flag is not 0, clears it otherwise.
int zu_baseed_basicsetflagprecompiledheader(int index, int flag);
int zu_baseed_basicgetflagprecompiledheader(int index);
// Appends a zero-filled unit holding a new empty document "New basic";
// answers its index.
int zu_baseed_insertbasic(void);
// Frees every unit with its document and object code.
void zu_baseed_freeallbasic(void);
// The entry of the unit list: the name, and for a unit to recompile "(*)"
// in column 60 (after the name when that is longer). out: 512 bytes.
void zu_baseed_basiclisttext(int index, char *out);
// The build's and the all-units commands' console lines (the script
// tools' print, which flashes the console every eighth line).
void zu_baseed_basicprint(const char *text);
// Unit commands: index -1 lets the user choose from the unit list.
int zu_baseed_newbasic(void);
int zu_baseed_deletebasic(int index);
int zu_baseed_replacebasic(int index);
int zu_baseed_basicproperty(int index);
int zu_baseed_editbasic(int index);
int zu_baseed_basicimport(int index);
int zu_baseed_basicexport(int index);
int zu_baseed_basicimportall(void);
int zu_baseed_basicexportall(void);
// The re-read of one unit from disk as the build does it.
void zu_baseed_basicreread(int index);
// Null asks with the masked dialog. A password with a character outside
// 32..126 is refused (the encipher could not take it).
int zu_baseed_basicsetpassword(const char *text);
int zu_baseed_basicencryptall(void);
int zu_baseed_basicdecryptall(void);
// Whether a unit or level path read from a project may be used: relative,
// and staying inside the working directory, or inside the "modules" folder
// of the project key velkorandir ("../.." when missing).
int zu_baseed_basicpathallowed(const char *path);

// ---- Project record and project file ----

// The writer goes through the safe save: 0 written, -1 failed after a red
// console line (the old file stays).
int zu_baseed_saveproject(const char *path);
// Reads a "prj" file after closing the open project; hands back the base
// given, null when it was the edited base (closing frees that one). Counts
// and sizes are held against their chunks: what does not fit is refused
// with a red line, and a unit path leaving the project is dropped.
zu_tbase *zu_baseed_loadproject(zu_tbase *base, const char *path);
// Frees the open project and the edited base; wipes the password. The
// project file name stays.
int zu_baseed_freeproject(void);
int zu_baseed_projectsetworkingdirectory(const char *path);
char *zu_baseed_projectgetworkingdirectory(void);
int zu_baseed_projectselectworkingdirectory(void);
int zu_baseed_projectgotoworkingdirectory(void);
// Save commands: 1 written, 0 cancelled, -1 failed. The project save keeps
// the old file as ".bak" and writes the edited base beside it.
int zu_baseed_saveasprojectfile(void);
int zu_baseed_saveprojectfile(void);
// Asks to save an open project, then frees it with the edited base.
int zu_baseed_closeproject(zu_tbase *base);
// Closes the project, loads a chosen one and the chosen level; the edited
// base after loading.
zu_tbase *zu_baseed_loadprojectfile(zu_tbase *base);
int zu_baseed_insertworld3d(zu_tbase *base);

// ---- Project build ----

// Builds the open project's units into the base's program (null: only the
// level-"" units, nothing stored). The outcome is the last console line,
// "Operations done." or "Errors found.", and the script tools' error
// count. With a password the units are deciphered into the build's
// memory files. A successful build clears the recompile marks of its own
// level's units only.
int zu_baseed_compilebasic(zu_tbase *base);
int zu_baseed_recompileallbasic(zu_tbase *base);
// 1 when the named unit must be compiled again: its text or a unit it
// includes changed, or a header unit did. Each unit is scanned once per
// build; an include cycle counts as no change.
int zu_baseed_compilebasicdependency(const char *name);
// Drops what the build keeps of the units' texts between builds (and the
// password they were deciphered with); the project's free calls it.
void zu_baseed_forgetbuildtexts(void);
// Drops what the build remembers of the program it last gave a base (and
// of the object code it was made of), so that the next build writes the
// whole program afresh; called where object code may have changed in place.
void zu_baseed_forgetbuildprogram(void);
// True when a plain document (a unit's text as read from its file) holds the
// lines and line attributes of a unit's document, as far as the build's kept
// text of it tells without unpacking it; false also when it cannot tell.
bool zu_baseed_basicsametext(const zu_twbtexteditor *kept, const zu_twbtexteditor *fresh);
// A unit's text as the build reads it: its lines each ended by a line
// feed, deciphered with the password; valid until the next build or call.
// Null and size 0 for a bad index.
const char *zu_baseed_basicbuildtext(int index, int *size);
// ---- Project keys, project.cfg and asset import ----

// A name from a file made safe to use as a file name in the current
// folder: "/", "\\", ":" and the like become "_", a run of dots that could
// step to a parent folder becomes one "_", a leading dot "_"; an empty name
// gives "_". out holds 512 bytes.
void zu_baseed_safefilename(char *out, const char *name);
zu_tfield *zu_baseed_projectgetfield(void);
// The previous field is not freed.
int zu_baseed_projectsetfield(zu_tfield *field);
// The field editor "Project field"; a field left without keys, graph or
// text is freed and the project has none.
int zu_baseed_projecteditfield(void);
#define ZU_BASEED_NBASSETHELP 21
extern const char *const zu_baseed_assethelp[ZU_BASEED_NBASSETHELP];
int zu_baseed_projectfieldassethelp(void);
// "project.cfg" of the current folder, with an edited base only. The
// export answers -1 (after a red console line) when the file could not be
// written; the old file then stays.
int zu_baseed_importprojectfield(void);
int zu_baseed_exportprojectfield(void);
// The text form: "assetfield", the keys, "endassetfield". write: 0 or -1
// (the old file kept); read: 1 when a whole block replaced the field's
// keys, 0 when nothing changed.
int zu_baseed_writeprojectcfg(zu_tfield *field, const char *filename);
int zu_baseed_readprojectcfg(zu_tfield *field, const char *filename);
// Placeholders, then the asset list "Select asset" until cancelled; with a
// name, that one entry (its text without " (*)", case ignored).
int zu_baseed_projectimportasset(const char *name);

// ---- Level text file ----

// The level text file of a base: its name made safe, with ".cfg"; a level
// named "project" becomes "project_level.cfg", never the project's keys.
void zu_baseed_levelfilename(char *out, zu_tbase *base);
// 0 written, -1 the old file kept after a red console line.
int zu_baseed_writelevel(zu_tbase *base, const char *filename);
// Updates the objects named in the file and makes the missing ones. A key
// line sets a key the path has or appends the next one (index 0 starts the
// path again); any other index, a new blank picture (256 by 256) beyond
// ZU_BASEED_MAXLEVELTEXTPICTURE and a new graph node beyond
// ZU_BASEED_MAXLEVELTEXTNODE in one read are refused with a red line. The
// number of lines refused.
#define ZU_BASEED_MAXLEVELTEXTPICTURE 256
#define ZU_BASEED_MAXLEVELTEXTNODE 1024
int zu_baseed_readlevel(zu_tbase *base, const char *filename);
// The edited base's file in the current folder; nothing without one.
int zu_baseed_exportlevel(void);
int zu_baseed_importlevel(void);
// ---- Project creation and update ----

#define ZU_BASEED_NBDEFAULTKEY 18    // keys a new project starts with
#define ZU_BASEED_NBMAINTAINEDKEY 13 // the first of them, kept up by the update
#define ZU_BASEED_NBPROJECTFOLDER 21 // folders of a new project's tree
#define ZU_BASEED_NBSTANDARDBASIC 64 // standard script units
// The two questions and the name dialog, then zu_baseed_createproject.
int zu_baseed_projectcreate(void);
// A new project named name (made a safe file name) in "../workspaces"
// seen from the engine's start-up folder: its folder tree, the default
// keys, the standard units and the first level's two, written as
// "<name>.prj". Stops with a red line, creating nothing, when the
// workspaces folder is missing or the project file exists already.
// 1 written, -1 refused or failed.
int zu_baseed_createproject(const char *name);
// Appends the maintained keys and the standard units the open project
// lacks (creates a project when none is open); the number of units added.
int zu_baseed_projectupdate(void);

// ---- Bundles, base pictures and event boxes ----

// Bundles: insert opens the new "New_bundle" in its window; index -1 asks
// with the list of "type:name". The window's Load replaces the data only
// once the chosen file has been read whole (a cancel keeps it); Save writes
// the plain bytes through the safe save, a failure in red.
int zu_baseed_insertbundle(zu_tbase *base);
int zu_baseed_deletebundle(zu_tbase *base, int index);
int zu_baseed_bundleproperty(zu_tbase *base, int index);
// Pictures loaded until the loader is cancelled; deleted until the list is.
int zu_baseed_insertbitmap(zu_tbase *base);
int zu_baseed_deletebitmap(zu_tbase *base);
int zu_baseed_editbitmap(zu_tbase *base, int index);
// Event boxes. Inserted and copied boxes go to the drop point and open in
// the "Eventbox property" window. Load and save answer 1 done, 0 nothing
// to do or cancelled, -1 failed (a red console line; a failed save keeps
// the old file).
int zu_baseed_eventboxinsert(zu_tbase *base);
int zu_baseed_eventboxcopy(zu_tbase *base, int index);
int zu_baseed_eventboxdelete(zu_tbase *base, int index);
int zu_baseed_eventboxload(zu_tbase *base, const char *path);
int zu_baseed_eventboxsave(zu_tbase *base, int index, const char *path);
int zu_baseed_eventboxproperty(zu_tbase *base, int index);
// The bundle or event box window open now; null when none is.
zu_twbwindow *zu_baseed_objectwindow(void);

// ---- Paths ----

// Index -1 asks with the sorted list of path names, key -1 with the key
// list ("Key 0", ...). Load and save answer as the event box ones. The key
// window keeps the key's position as whole numbers: the first change made
// in it stores the position truncated toward zero.
int zu_baseed_pathinsert(zu_tbase *base);
int zu_baseed_pathimport(zu_tbase *base);
int zu_baseed_pathcopy(zu_tbase *base, int index);
int zu_baseed_pathdelete(zu_tbase *base, int index);
int zu_baseed_pathload(zu_tbase *base, const char *path);
int zu_baseed_pathsave(zu_tbase *base, int index, const char *path);
int zu_baseed_pathproperty(zu_tbase *base, int index);
int zu_baseed_pathinsertkey(zu_tbase *base, int index);
int zu_baseed_pathdeletekey(zu_tbase *base, int index);
int zu_baseed_pathkeyproperty(zu_tbase *base, int index, int key);
int zu_baseed_pathtessellate(zu_tbase *base, int index);
// The path or key window open now; null when none is.
zu_twbwindow *zu_baseed_pathwindow(void);

// ---- Models, model animations and path-find graphs ----
// Commands on the edited base; an index of -1 asks with a list of names, an
// empty file name with the file selector. The saves and the export answer 1
// written, 0 cancelled or nothing to do, -1 when the write failed, after a
// red console line ("<operation>: cannot write <file>").

struct zu_twbwindow;
// The model or animation window, and the graph or node window, while one
// is open, else null.
zu_twbwindow *zu_baseed_modelwindow(void);
zu_twbwindow *zu_baseed_pathfindwindow(void);

int zu_baseed_newmodel(zu_tbase *base);
// Index -1: the list again and again (" (*)" after models actors use)
// until it is closed.
int zu_baseed_deletemodel(zu_tbase *base, int index);
int zu_baseed_modelproperty(zu_tbase *base, int index);
int zu_baseed_loadmodel(zu_tbase *base, const char *path);
int zu_baseed_savemodel(zu_tbase *base, int index, const char *path);
// lod -1 asks among the levels present.
int zu_baseed_exportmodel(zu_tbase *base, int index, int lod, const char *path);
int zu_baseed_insertskin(zu_tbase *base, int index);
// Levels 1 and 2 generated from the scene's level 0.
int zu_baseed_insertskinlod(zu_tbase *base, int index);
int zu_baseed_deleteskin(zu_tbase *base, int index);
int zu_baseed_deleteskinlod(zu_tbase *base, int index);
int zu_baseed_weldmodelobject(zu_tbase *base, int index);
int zu_baseed_unweldmodelobject(zu_tbase *base, int index);

// Scene after scene until the file selector is closed, each animation filed
// into the group answered.
int zu_baseed_insertmodelanim(zu_tbase *base, int index);
int zu_baseed_replacemodelanim(zu_tbase *base, int index);
int zu_baseed_deletemodelanim(zu_tbase *base, int index);
int zu_baseed_renamemodelanim(zu_tbase *base, int index);
// The animation window: name and blend level are stored when it ends.
int zu_baseed_modelanimproperty(zu_tbase *base, int index, int anim);
int zu_baseed_insertgroupanim(zu_tbase *base, int index);
int zu_baseed_deletegroupanim(zu_tbase *base, int index);

int zu_baseed_pathfindinsert(zu_tbase *base);
int zu_baseed_pathfinddelete(zu_tbase *base, int index);
int zu_baseed_pathfindload(zu_tbase *base, const char *path);
int zu_baseed_pathfindsave(zu_tbase *base, int index, const char *path);
int zu_baseed_pathfindrename(zu_tbase *base, int index);
int zu_baseed_pathfindproperty(zu_tbase *base, int index);
// A node at the drop point, then its window.
int zu_baseed_pathfindinsertnode(zu_tbase *base, int index);
int zu_baseed_pathfinddeletenode(zu_tbase *base, int index);
int zu_baseed_pathfindnodeproperty(zu_tbase *base, int index, int node);
// Hand links and unlinks go both ways, except unlinksinglenode, which
// removes only the parent's link to the target.
int zu_baseed_pathfindlinknode(zu_tbase *base, int index);
int zu_baseed_pathfindunlinknode(zu_tbase *base, int index);
int zu_baseed_pathfindunlinksinglenode(zu_tbase *base, int index);
int zu_baseed_pathfindunlinkall(zu_tbase *base, int index);
int zu_baseed_pathfindtessellate(zu_tbase *base, int index);
int zu_baseed_pathfindautolink(zu_tbase *base, int index);
int zu_baseed_pathfindcleanup(zu_tbase *base, int index);
int zu_baseed_pathfindbuildway(zu_tbase *base, int index);
// Draws the way table's route between two chosen nodes over the editor
// view until the right button is pressed.
int zu_baseed_pathfindtest(zu_tbase *base, int index);
// ---- Scene tools list, texture editor, camera recording and rendering ----

// The scene tools list: its entries in the order shown.
#define ZU_BASEED_NBSCN3DTOOL 46
const char *zu_baseed_getindexedscn3dtool(int index);
// Runs the chosen entry on the scene (the entry's own command checks the
// scene); -1 when the list was cancelled, else 0.
int zu_baseed_launchscn3dtools(zu_tscn3d *scene);
// Scene-wide operations. Value dialogs that are cancelled keep their
// starting value and the command goes on; file dialogs and lists that are
// cancelled end it.
int zu_baseed_scn3dsetname(zu_tscn3d *scene);
int zu_baseed_scn3dinsertcamera(zu_tscn3d *scene);
int zu_baseed_scn3ddeletecamera(zu_tscn3d *scene);
int zu_baseed_scn3dkillframe(zu_tscn3d *scene);
int zu_baseed_scn3dscale(zu_tscn3d *scene);
int zu_baseed_scn3dweld(zu_tscn3d *scene);
int zu_baseed_scn3doptimizeface(zu_tscn3d *scene);
int zu_baseed_scn3dinsertoctree(zu_tscn3d *scene);
int zu_baseed_scn3ddeleteoctree(zu_tscn3d *scene);
int zu_baseed_scn3daddambient(zu_tscn3d *scene);
int zu_baseed_scn3dmulambient(zu_tscn3d *scene);
// Bakes a point light at the scene's camera position.
int zu_baseed_scn3daddomni(zu_tscn3d *scene);
int zu_baseed_scn3dsmoothlight(zu_tscn3d *scene);
int zu_baseed_scn3dclearlight(zu_tscn3d *scene);
int zu_baseed_scn3dtrianglify(zu_tscn3d *scene);
int zu_baseed_scn3dngonify(zu_tscn3d *scene);
int zu_baseed_scn3dgenerategeom(zu_tscn3d *scene);
int zu_baseed_scn3dprintstatus(zu_tscn3d *scene);

// The texture editor over the world materials of a base: thumbnails eight
// at a time, bulk import and export, memory statistics.
int zu_baseed_textureeditor(zu_tbase *base);
// The texture editor's window while it is open, else null.
struct zu_twbwindow;
zu_twbwindow *zu_baseed_gettexturewindow(void);
// One world texture in the picture editor (-1 asks with a list).
int zu_baseed_edittexture(zu_tbase *base, int index);
// The "Statistic" console lines of a world's materials.
void zu_baseed_printtexturestatistic(zu_tworld3d *world);
// A thumbnail of the picture (a 16-bit 128 x 128 copy, the caller's to
// free) and its three caption lines, each at most 17 characters (512-byte
// buffers): name; width*height*bits*crunch*rgb or *argb; colours of the
// thumbnail*data size + 1536. Null for a null picture.
struct zu_tbitmap;
zu_tbitmap *zu_baseed_texturethumbnail(zu_tbitmap *picture, char *line0, char *line1, char *line2);
// The texture editor's file extensions, in the order of its format list:
// ".vkp", ".vko", ".tga", ".gif"; "" outside 0..3.
const char *zu_baseed_gettextureextension(int index);
// Moves every world material's picture (then every base bitmap's) in from
// "<name><extension>" in the current folder; a missing file is one red
// line. The number of pictures read.
int zu_baseed_importalltexture(zu_tbase *base, const char *extension);
// Writes every world material's picture as "<name><extension>" in the
// current folder; the number of materials.
int zu_baseed_exportalltexture(zu_tbase *base, const char *extension);

// Camera recording and rendering fly the editor camera. One flight frame
// of t milliseconds: the buttons move along the view, the pointer turns
// (four times the walk-through's rate), '+' and '-' change the speed; the
// scene camera follows. Returns the last key.
int zu_baseed_recordflightframe(zu_tscn3d *scene, tbaseedflight *flight, int t);
// Records the flight into the scene's camera keys, one per 8 ms.
int zu_baseed_scn3drecordcamera(zu_tscn3d *scene);
// Turns recorded samples (stamps in 8 ms units, positions, angles) into
// camera keys 0 .. the last stamp - 1; the number of keys.
int zu_baseed_recordtokeys(zu_tscn3d *scene, int n, const int32_t *stamp, const float *const pos[3],
                           const int32_t *const ang[3]);
// Renders the scene's animation to "<base>NNNN.vkp" pictures.
int zu_baseed_scn3drender(zu_tscn3d *scene);
// out (512 bytes) gets "<base>NNNN.vkp" for the frame number.
void zu_baseed_renderfilename(char *out, const char *base, int frame);

// ---- Shared by the editor's own sources ----

// The editor's 16-bit red: failures on the console, marks in the view.
constexpr int ZU_BASEED_RED = 0xF800;
// One line on the console in red.
void zu_baseed_red(const char *text);
// The red console line "<operation>: <what> <file>".
void zu_baseed_redfile(const char *operation, const char *what, const char *file);
// name (512 bytes) gets the given path, or the file selector's answer when
// the path is null or empty; false when there is no name.
bool zu_baseed_choosefile(const char *path, const char *title, const char *filter, char *name);
// out (512 bytes) gets field n of a key value or a script line, as the
// script field splitter cuts it (0 is the first); false and "" when the
// line has no such field.
bool zu_baseed_getfield(char *out, const char *value, int n);
