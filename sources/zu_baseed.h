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
// Texture-cache keys of the project, and with a base its lists sorted by
// name (case ignored, stable), actors keeping their models.
int zu_baseed_update(zu_tbase *base);
// Name order of the lists' cells: 1 when a's name sorts after b's (A-Z
// folded), else 0. Cells as the base keeps them: address words of models,
// actors, bitmap materials, paths, graphs and event boxes; inline lights
// and shadow entries.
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

// Runs the base with its scripts until they quit or escape is pressed.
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
