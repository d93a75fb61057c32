// Velkoran Zu kernel: the authoring desktop's menu bar. One table holds
// every title, entry and command: the bar is built from it and a menu code
// is run through it, so the two never disagree. The Edit entries and
// "Basic        >" open a child menu whose entries come from a table of
// the same form.
#include "zu_velkoran.h"

#include "zu_baseed.h"
#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_grapheditor.h"
#include "zu_groundgenerator.h"
#include "zu_kesta.h"
#include "zu_particle.h"
#include "zu_sound.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_wextools.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

namespace {

// Turns one static table into the desktop's menu bar and later turns a menu code back into the
// table row that made it. Creation adds a menu entry for each row; running a code asks the menu
// for every row's code again and compares, so no codes are stored anywhere. A matching row either
// runs its command, returns the quit answer, or opens a temporary child menu that is built,
// searched and freed in the same way. The commands are plain function pointers without arguments,
// so they fetch the current base, world or scene from the base editor at the moment they run. The
// lookup works on the menu held in ptr_tvelkoran.menubar, so that menu must come from this same
// table.
struct tmenubarentry {
    // Groups the rows under one heading and is half of the lookup key. The bar needs it to tell
    // equal items apart: "Load" stands under "Project", "Scene" and "Plugin".
    const char *title;
    // The text shown and the other half of the lookup key, so within one title two runnable rows
    // must not share it. The child arrows and their padding are part of the key as well.
    const char *item;
    // Null for a separator and for an entry that opens a child menu.
    void (*command)(void);
    // The child menu's entries, ended by an entry with a null item.
    const tmenubarentry *child;
};

// Several rows may carry this same text under one title, which is harmless because findentry skips
// separators before it looks up a code.
#define SEPARATOR ZU_WINBOX_MENUSEPARATOR
// The child tables share this one title, so within a child menu the item text alone tells rows
// apart. Building the menu and looking up its codes both read it from the row, which keeps the two
// in step.
constexpr const char *CHILDTITLE = "Submenu";

// Read when a command runs: an earlier command may have replaced them.
zu_tbase *base() { return zu_baseed_getptrbase(); }
// Like base(), the result must not be kept across a command: "Build world3d", "Load world3d" and
// "Close world3d" each store another pointer in the base editor.
zu_tworld3d *world() { return zu_baseed_getptrworld3d(); }
zu_tscn3d *scene() { return zu_baseed_getptrscn3d(); }

// "Exit" is told apart by this command: the quit question is the desktop's.
void quit() {}

// Wraps the call so that it fits the argumentless command type; it serves as a command of its own
// under "Tools" and as the last step of the Basic commands.
void showconsole() { zu_winbox_consol(-1, -1); }

// Child menus --------------------------------------------------------------------------------

const tmenubarentry modelmenu[] = {
    {CHILDTITLE, "Insert", [] { zu_baseed_newmodel(base()); }, nullptr},
    {CHILDTITLE, "Delete", [] { zu_baseed_deletemodel(base(), -1); }, nullptr},
    {CHILDTITLE, "Property", [] { zu_baseed_modelproperty(base(), -1); }, nullptr},
    {CHILDTITLE, SEPARATOR, nullptr, nullptr},
    {CHILDTITLE, "Load model", [] { zu_baseed_loadmodel(base(), ""); }, nullptr},
    {CHILDTITLE, "Save model", [] { zu_baseed_savemodel(base(), -1, ""); }, nullptr},
    {CHILDTITLE, "Export model", [] { zu_baseed_exportmodel(base(), -1, -1, ""); }, nullptr},
    {CHILDTITLE, SEPARATOR, nullptr, nullptr},
    {CHILDTITLE, "Insert skin", [] { zu_baseed_insertskin(base(), -1); }, nullptr},
    {CHILDTITLE, "Insert lod", [] { zu_baseed_insertskinlod(base(), -1); }, nullptr},
    {CHILDTITLE, "Delete skin", [] { zu_baseed_deleteskin(base(), -1); }, nullptr},
    {CHILDTITLE, "Delete lod", [] { zu_baseed_deleteskinlod(base(), -1); }, nullptr},
    {CHILDTITLE, SEPARATOR, nullptr, nullptr},
    {CHILDTITLE, "Insert anim", [] { zu_baseed_insertmodelanim(base(), -1); }, nullptr},
    {CHILDTITLE, "Replace anim", [] { zu_baseed_replacemodelanim(base(), -1); }, nullptr},
    {CHILDTITLE, "Delete anim", [] { zu_baseed_deletemodelanim(base(), -1); }, nullptr},
    {CHILDTITLE, "Rename anim", [] { zu_baseed_renamemodelanim(base(), -1); }, nullptr},
    {CHILDTITLE, "Anim property", [] { zu_baseed_modelanimproperty(base(), -1, -1); }, nullptr},
    {CHILDTITLE, SEPARATOR, nullptr, nullptr},
    {CHILDTITLE, "Weld object", [] { zu_baseed_weldmodelobject(base(), -1); }, nullptr},
    {CHILDTITLE, "Unweld object", [] { zu_baseed_unweldmodelobject(base(), -1); }, nullptr},
    {CHILDTITLE, SEPARATOR, nullptr, nullptr},
    {CHILDTITLE, "Insert grpanim", [] { zu_baseed_insertgroupanim(base(), -1); }, nullptr},
    {CHILDTITLE, "Delete grpanim", [] { zu_baseed_deletegroupanim(base(), -1); }, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// "Edit field" also stands under "File" in the bar, but the two never meet: a child code is looked
// up only in the child menu built from this table. The closing row with the null item is what
// countentries stops at, so new rows go above it.
const tmenubarentry actormenu[] = {
    {CHILDTITLE, "Insert", [] { zu_baseed_insertactor(base()); }, nullptr},
    {CHILDTITLE, "Delete", [] { zu_baseed_deleteactor(base()); }, nullptr},
    {CHILDTITLE, "Copy", [] { zu_baseed_copyactor(base(), -1); }, nullptr},
    {CHILDTITLE, "Multiple copy", [] { zu_baseed_copymultipleactor(base(), -1); }, nullptr},
    {CHILDTITLE, "Property", [] { zu_baseed_actorproperty(base(), -1); }, nullptr},
    {CHILDTITLE, "Edit field", [] { zu_baseed_actoreditfield(base(), -1); }, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// Every row before the closing one has a command, so whichever entry is chosen here ends in a
// call. Captureless lambdas convert to the plain function pointer the row holds; a lambda that
// captured something would not compile here.
const tmenubarentry lightmenu[] = {
    {CHILDTITLE, "Insert", [] { zu_baseed_insertlight(base()); }, nullptr},
    {CHILDTITLE, "Delete", [] { zu_baseed_deletelight(base()); }, nullptr},
    {CHILDTITLE, "Load", [] { zu_baseed_loadlight(base(), ""); }, nullptr},
    {CHILDTITLE, "Save", [] { zu_baseed_savelight(base(), -1, ""); }, nullptr},
    {CHILDTITLE, "Property", [] { zu_baseed_lightproperty(base(), -1); }, nullptr},
    {CHILDTITLE, "Optimize", [] { zu_baseed_optimizelight(base()); }, nullptr},
    {CHILDTITLE, "Scale", [] { zu_baseed_scalelight(base()); }, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// The three commands fetch the base when they are chosen, not when the table is set up, so they
// keep working after "Load base" has put another base in place.
const tmenubarentry shadowmenu[] = {
    {CHILDTITLE, "Insert", [] { zu_baseed_insertshadow(base()); }, nullptr},
    {CHILDTITLE, "Delete", [] { zu_baseed_deleteshadow(base()); }, nullptr},
    {CHILDTITLE, "Property", [] { zu_baseed_shadowproperty(base(), -1); }, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// The rows are shown in table order, and the order can be changed freely: a choice is found by its
// title and item, not by its position.
const tmenubarentry bundlemenu[] = {
    {CHILDTITLE, "Insert", [] { zu_baseed_insertbundle(base()); }, nullptr},
    {CHILDTITLE, "Delete", [] { zu_baseed_deletebundle(base(), -1); }, nullptr},
    {CHILDTITLE, "Property", [] { zu_baseed_bundleproperty(base(), -1); }, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// Renaming an item here needs no second change, because the same string builds the menu and finds
// the choice again.
const tmenubarentry bitmapmenu[] = {
    {CHILDTITLE, "Insert", [] { zu_baseed_insertbitmap(base()); }, nullptr},
    {CHILDTITLE, "Delete", [] { zu_baseed_deletebitmap(base()); }, nullptr},
    {CHILDTITLE, "Edit", [] { zu_baseed_editbitmap(base(), -1); }, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// "Load", "Save" and "Copy" repeat texts of other child menus. That is allowed because runchild
// builds a new menu for each opening, holding the rows of one table only.
const tmenubarentry eventboxmenu[] = {
    {CHILDTITLE, "Insert", [] { zu_baseed_eventboxinsert(base()); }, nullptr},
    {CHILDTITLE, "Delete", [] { zu_baseed_eventboxdelete(base(), -1); }, nullptr},
    {CHILDTITLE, "Load", [] { zu_baseed_eventboxload(base(), ""); }, nullptr},
    {CHILDTITLE, "Save", [] { zu_baseed_eventboxsave(base(), -1, ""); }, nullptr},
    {CHILDTITLE, "Copy", [] { zu_baseed_eventboxcopy(base(), -1); }, nullptr},
    {CHILDTITLE, "Property", [] { zu_baseed_eventboxproperty(base(), -1); }, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// The separators count as rows when the menu is built: 21 rows are added, of which 3 are
// separators and 18 can run. Leaving them out of the count would cut off the last rows.
const tmenubarentry pathfindmenu[] = {
    {CHILDTITLE, "Insert", [] { zu_baseed_pathfindinsert(base()); }, nullptr},
    {CHILDTITLE, "Delete", [] { zu_baseed_pathfinddelete(base(), -1); }, nullptr},
    {CHILDTITLE, "Load", [] { zu_baseed_pathfindload(base(), ""); }, nullptr},
    {CHILDTITLE, "Save", [] { zu_baseed_pathfindsave(base(), -1, ""); }, nullptr},
    {CHILDTITLE, "Rename", [] { zu_baseed_pathfindrename(base(), -1); }, nullptr},
    {CHILDTITLE, "Property", [] { zu_baseed_pathfindproperty(base(), -1); }, nullptr},
    {CHILDTITLE, SEPARATOR, nullptr, nullptr},
    {CHILDTITLE, "Insert node", [] { zu_baseed_pathfindinsertnode(base(), -1); }, nullptr},
    {CHILDTITLE, "Delete node", [] { zu_baseed_pathfinddeletenode(base(), -1); }, nullptr},
    {CHILDTITLE, "Node property", [] { zu_baseed_pathfindnodeproperty(base(), -1, -1); }, nullptr},
    {CHILDTITLE, SEPARATOR, nullptr, nullptr},
    {CHILDTITLE, "Link node", [] { zu_baseed_pathfindlinknode(base(), -1); }, nullptr},
    // One way only: "Unlink node" removes both directions.
    {CHILDTITLE, "Unlink single", [] { zu_baseed_pathfindunlinksinglenode(base(), -1); }, nullptr},
    {CHILDTITLE, "Unlink node", [] { zu_baseed_pathfindunlinknode(base(), -1); }, nullptr},
    {CHILDTITLE, "Unlink all", [] { zu_baseed_pathfindunlinkall(base(), -1); }, nullptr},
    {CHILDTITLE, SEPARATOR, nullptr, nullptr},
    {CHILDTITLE, "Tessellate", [] { zu_baseed_pathfindtessellate(base(), -1); }, nullptr},
    {CHILDTITLE, "Auto link", [] { zu_baseed_pathfindautolink(base(), -1); }, nullptr},
    {CHILDTITLE, "Cleanup", [] { zu_baseed_pathfindcleanup(base(), -1); }, nullptr},
    {CHILDTITLE, "Build way", [] { zu_baseed_pathfindbuildway(base(), -1); }, nullptr},
    {CHILDTITLE, "Test", [] { zu_baseed_pathfindtest(base(), -1); }, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// Two of the 13 rows are separators, which split whole-path commands from key commands and from
// "Tessellate". A separator needs both pointers null; a row with a command is runnable whatever
// its text.
const tmenubarentry pathmenu[] = {
    {CHILDTITLE, "Insert", [] { zu_baseed_pathinsert(base()); }, nullptr},
    {CHILDTITLE, "Import", [] { zu_baseed_pathimport(base()); }, nullptr},
    {CHILDTITLE, "Copy", [] { zu_baseed_pathcopy(base(), -1); }, nullptr},
    {CHILDTITLE, "Delete", [] { zu_baseed_pathdelete(base(), -1); }, nullptr},
    {CHILDTITLE, "Load", [] { zu_baseed_pathload(base(), ""); }, nullptr},
    {CHILDTITLE, "Save", [] { zu_baseed_pathsave(base(), -1, ""); }, nullptr},
    {CHILDTITLE, "Property", [] { zu_baseed_pathproperty(base(), -1); }, nullptr},
    {CHILDTITLE, SEPARATOR, nullptr, nullptr},
    {CHILDTITLE, "Insert key", [] { zu_baseed_pathinsertkey(base(), -1); }, nullptr},
    {CHILDTITLE, "Delete key", [] { zu_baseed_pathdeletekey(base(), -1); }, nullptr},
    {CHILDTITLE, "Key property", [] { zu_baseed_pathkeyproperty(base(), -1, -1); }, nullptr},
    {CHILDTITLE, SEPARATOR, nullptr, nullptr},
    {CHILDTITLE, "Tessellate", [] { zu_baseed_pathtessellate(base(), -1); }, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// Unlike the other child tables, most commands here pass no base; only the compiling and running
// ones call base(). Those that compile, import or export also end by opening the console, except
// when a clean compile starts the level instead.
const tmenubarentry basicmenu[] = {
    {CHILDTITLE, "New", [] { zu_baseed_newbasic(); }, nullptr},
    {CHILDTITLE, "Replace", [] { zu_baseed_replacebasic(-1); }, nullptr},
    {CHILDTITLE, "Delete", [] { zu_baseed_deletebasic(-1); }, nullptr},
    {CHILDTITLE, "Property", [] { zu_baseed_basicproperty(-1); }, nullptr},
    {CHILDTITLE, "Edit", [] { zu_baseed_editbasic(-1); }, nullptr},
    {CHILDTITLE, "Compile",
     [] {
         // The console comes second, so that what the compile printed is there to read; it opens
         // whether or not errors were found.
         zu_baseed_compilebasic(base());
         showconsole();
     },
     nullptr},
    // A failed compile shows its errors instead of starting the level.
    {CHILDTITLE, "Compile & run",
     [] {
         // Must come before the error count is read, since that count decides between running and
         // reporting.
         zu_baseed_compilebasic(base());
         // Only a count of 0 starts the level. With 2 errors, say, the base is not tested and the
         // console opens in its place.
         if (zu_wextools_getnberrorfound() == 0)
             zu_baseed_test(base());
         else
             showconsole();
     },
     nullptr},
    {CHILDTITLE, "Recompile all",
     [] {
         // Works on the current base and, like "Compile", opens the console afterwards without
         // looking at the error count.
         zu_baseed_recompileallbasic(base());
         showconsole();
     },
     nullptr},
    {CHILDTITLE, "Import",
     [] {
         // The import finishes before the console opens, so its messages can be read in one go.
         zu_baseed_basicimport(-1);
         showconsole();
     },
     nullptr},
    {CHILDTITLE, "Export",
     [] {
         // Same order as for "Import": first the work, then the console.
         zu_baseed_basicexport(-1);
         showconsole();
     },
     nullptr},
    {CHILDTITLE, "Import all",
     [] {
         // The whole batch runs before the closing hint is printed, which puts the hint below the
         // messages of the import.
         zu_baseed_basicimportall();
         // Printed before the console is shown, so the hint is already in the window when it
         // appears.
         zu_winbox_printconsol("Press close to continue.");
         showconsole();
     },
     nullptr},
    {CHILDTITLE, "Export all",
     [] {
         // The batch comes first here too, so that the hint printed next ends the output.
         zu_baseed_basicexportall();
         zu_winbox_printconsol("Press close to continue.");
         showconsole();
     },
     nullptr},
    {CHILDTITLE, SEPARATOR, nullptr, nullptr},
    {CHILDTITLE, "Set password", [] { zu_baseed_basicsetpassword(nullptr); }, nullptr},
    {CHILDTITLE, "Encrypt all", [] { zu_baseed_basicencryptall(); }, nullptr},
    {CHILDTITLE, "Decrypt all", [] { zu_baseed_basicdecryptall(); }, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// The bar ---------------------------------------------------------------------------------------

void changerender()
{
    // The system's own option field, the same one "Reset options" empties, so the key read below
    // may be absent.
    zu_tfield *options = zu_sys_getfield();
    // Null when the key is not set; the comparison below must therefore be guarded.
    const char *mode = zu_field_getnamedkeyvalue(options, "render_mode");
    // The comparison ignores case, and an absent key counts as not wireframe. The outcome is kept
    // as a bool, so the text behind mode is not needed once the key is rewritten.
    bool wire = mode != nullptr && zu_str_cmpcase(mode, "wireframe") == 0;
    // Swaps between two modes: "wireframe" becomes "zbuffer", and any other value, or none,
    // becomes "wireframe". A third mode would thus be left on the first use and not come back on
    // the second.
    zu_field_setnamedkeyvalue(options, "render_mode", wire ? "zbuffer" : "wireframe");
}

// Opens an empty text document and discards it when the editor returns; nothing is read from the
// document here.
void basiceditor()
{
    // Set before the editor opens, because it is a setting for the editor's start and not for one
    // that is already running.
    zu_winbox_texteditorsetstartupcursor(0, 0);
    zu_twbtexteditor *document = zu_winbox_texteditornew();
    // The document goes in by address, so the editor may put another one in its place.
    zu_winbox_texteditor("Basic editor", &document, -1, -1, -1, -1, 0);
    // Frees whatever document points to now, which need not be the one created above.
    zu_winbox_texteditorfree(document);
}

// Titles appear in the order of their first entries.
const tmenubarentry menubar[] = {
    {"File", "New base", [] { zu_baseed_setptrbase(zu_baseed_newbase(base())); }, nullptr},
    {"File", "Set name", [] { zu_baseed_setbasename(base()); }, nullptr},
    {"File", "Load base", [] { zu_baseed_setptrbase(zu_baseed_loadbase(base(), "")); }, nullptr},
    {"File", "Safe load", [] { zu_baseed_setptrbase(zu_baseed_safeloadbase(base(), "")); }, nullptr},
    {"File", "Save base", [] { zu_baseed_savebase(base()); }, nullptr},
    {"File", "Save as base", [] { zu_baseed_saveasbase(base(), ""); }, nullptr},
    {"File", "Merge base", [] { zu_baseed_mergebase(base(), ""); }, nullptr},
    {"File", "Import base", [] { zu_baseed_importassetfromscn3d(base(), nullptr); }, nullptr},
    {"File", "Insert world3d", [] { zu_baseed_insertworld3d(base()); }, nullptr},
    {"File", "Close base",
     [] {
         // Needs the pointer that is still stored, so it must run before the pointer is cleared;
         // in the other order base() would hand over null.
         zu_baseed_closebase(base());
         // Without this the base editor would go on handing the closed base to later commands,
         // since each of them asks for the pointer again.
         zu_baseed_setptrbase(nullptr);
     },
     nullptr},
    {"File", SEPARATOR, nullptr, nullptr},
    {"File", "Optimize anim", [] { zu_baseed_optimizeanim(base()); }, nullptr},
    {"File", "Optimize text", [] { zu_baseed_optimizetexture(base()); }, nullptr},
    {"File", "Generate geom", [] { zu_baseed_generategeom(base()); }, nullptr},
    {"File", SEPARATOR, nullptr, nullptr},
    {"File", "Edit field", [] { zu_baseed_editbasefield(base()); }, nullptr},
    {"File", "Insert wxz", [] { zu_baseed_insertwxz(base()); }, nullptr},
    {"File", "Edit texture", [] { zu_baseed_textureeditor(base()); }, nullptr},
    {"File", "Test base", [] { zu_baseed_test(base()); }, nullptr},
    {"File", "Print status", [] { zu_baseed_printstatus(base()); }, nullptr},
    {"File", SEPARATOR, nullptr, nullptr},
    {"File", "Exit", quit, nullptr},

    {"Edit", "Model        >", nullptr, modelmenu},
    {"Edit", "Actor        >", nullptr, actormenu},
    {"Edit", "Light        >", nullptr, lightmenu},
    {"Edit", "Shadow       >", nullptr, shadowmenu},
    {"Edit", "Bundle       >", nullptr, bundlemenu},
    {"Edit", "Bitmap       >", nullptr, bitmapmenu},
    {"Edit", "Eventbox     >", nullptr, eventboxmenu},
    {"Edit", "Pathfind     >", nullptr, pathfindmenu},
    {"Edit", "Path         >", nullptr, pathmenu},

    {"Project", "Load", [] { zu_baseed_setptrbase(zu_baseed_loadprojectfile(base())); }, nullptr},
    {"Project", "Save", [] { zu_baseed_saveprojectfile(); }, nullptr},
    {"Project", "Save as", [] { zu_baseed_saveasprojectfile(); }, nullptr},
    {"Project", "Close", [] { zu_baseed_closeproject(base()); }, nullptr},
    {"Project", "Create", [] { zu_baseed_projectcreate(); }, nullptr},
    {"Project", "Update", [] { zu_baseed_projectupdate(); }, nullptr},
    {"Project", "Project field", [] { zu_baseed_projecteditfield(); }, nullptr},
    {"Project", "Import asset", [] { zu_baseed_projectimportasset(nullptr); }, nullptr},
    {"Project", "Field help", [] { zu_baseed_projectfieldassethelp(); }, nullptr},
    {"Project", "Import",
     [] {
         // The project field is imported first and the level after it; "Export" below keeps the
         // same order.
         zu_baseed_importprojectfield();
         zu_baseed_importlevel();
     },
     nullptr},
    {"Project", "Export",
     [] {
         // Mirrors "Import": field first, level second.
         zu_baseed_exportprojectfield();
         zu_baseed_exportlevel();
     },
     nullptr},
    {"Project", "Set work dir", [] { zu_baseed_projectselectworkingdirectory(); }, nullptr},
    {"Project", "Goto work dir", [] { zu_baseed_projectgotoworkingdirectory(); }, nullptr},
    {"Project", SEPARATOR, nullptr, nullptr},
    {"Project", "Helper model", [] { zu_baseed_loadhelpermodel(); }, nullptr},
    {"Project", SEPARATOR, nullptr, nullptr},
    {"Project", "Basic        >", nullptr, basicmenu},

    {"View", "Move view", [] { zu_baseed_move(base()); }, nullptr},
    {"View", "Fast view", [] { zu_baseed_testbase(base()); }, nullptr},
    {"View", "Pan view", [] { zu_baseed_pan(base()); }, nullptr},
    {"View", "Rotate view", [] { zu_baseed_rotate(base()); }, nullptr},
    {"View", "Reset view", zu_baseed_resetview, nullptr},
    {"View", "Front view", zu_baseed_setfrontview, nullptr},
    {"View", "Left view", zu_baseed_setleftview, nullptr},
    {"View", "Top view", zu_baseed_settopview, nullptr},
    {"View", SEPARATOR, nullptr, nullptr},
    {"View", "Change view", zu_baseed_changeview, nullptr},
    {"View", "Change render", changerender, nullptr},
    {"View", "Change cursor", [] { zu_baseed_setcursormode(zu_baseed_getcursormode() ^ 1); }, nullptr},

    {"Scene", "Load", [] { zu_baseed_setptrscn3d(zu_baseed_loadscn3d(scene())); }, nullptr},
    {"Scene", "Save", [] { zu_baseed_savescn3d(scene()); }, nullptr},
    {"Scene", "Save as", [] { zu_baseed_saveasscn3d(scene()); }, nullptr},
    {"Scene", "Merge", [] { zu_baseed_mergescn3d(scene()); }, nullptr},
    {"Scene", "Launch tool", [] { zu_baseed_launchscn3dtools(scene()); }, nullptr},
    {"Scene", "Close",
     [] {
         // Closed while scene() still returns it; clearing the pointer first would leave nothing
         // to close.
         zu_baseed_closescn3d(scene());
         // Later scene commands, such as "Save" or "Merge", read this pointer again and must not
         // get the closed scene.
         zu_baseed_setptrscn3d(nullptr);
     },
     nullptr},
    {"Scene", SEPARATOR, nullptr, nullptr},
    {"Scene", "Build world3d", [] { zu_baseed_setptrworld3d(zu_baseed_buildworld3d(world())); }, nullptr},
    {"Scene", "Load world3d", [] { zu_baseed_setptrworld3d(zu_baseed_loadworld3d(world())); }, nullptr},
    {"Scene", "Save world3d", [] { zu_baseed_saveworld3d(world()); }, nullptr},
    {"Scene", "Save as wld3d", [] { zu_baseed_saveasworld3d(world()); }, nullptr},
    {"Scene", "World3d to scn", [] { zu_baseed_convertworld3dtoscn3d(world()); }, nullptr},
    {"Scene", "Merge wld user", [] { zu_baseed_mergeworld3duserdata(world()); }, nullptr},
    {"Scene", "Build wld geom", [] { zu_baseed_generateworld3dgeom(world()); }, nullptr},
    {"Scene", "World3d status", [] { zu_world3d_printstatus(world()); }, nullptr},
    {"Scene", "Close world3d",
     [] {
         // Same order as for the base and the scene: close what is stored, then forget it.
         zu_baseed_closeworld3d(world());
         // Keeps the remaining world3d commands from being given the closed world.
         zu_baseed_setptrworld3d(nullptr);
     },
     nullptr},

    {"Tools", "System", zu_winbox_system, nullptr},
    {"Tools", "Console", showconsole, nullptr},
    {"Tools", "Options", zu_velkoran_option, nullptr},
    {"Tools", "Reset options",
     [] {
         // The options must be gone before the update that follows, otherwise the kernel would be
         // refreshed from the old values.
         zu_field_deleteall(zu_sys_getfield());
         // Makes the kernel take over the emptied options at once; emptying the field alone only
         // changes the stored keys.
         zu_velkoran_updateoption();
     },
     nullptr},
    {"Tools", "Wex execute", [] { zu_velkoran_runwex("main", nullptr, nullptr, nullptr); }, nullptr},
    {"Tools", "Basic editor", basiceditor, nullptr},
    {"Tools", "Kesta",
     [] {
         // The tool is started without a picture and may hand one back; the result then belongs to
         // this command.
         zu_tbitmap *picture = zu_kesta_main(nullptr);
         // Nothing else keeps the returned picture, so it is freed here, and null means there is
         // nothing to free.
         if (picture != nullptr) zu_bitmap_free(picture);
     },
     nullptr},
    {"Tools", "Field editor",
     [] {
         // Starts with a null field; what the editor returns is owned by this command and dropped,
         // as the menu has no place to keep it.
         zu_tfield *field = zu_winbox_field(nullptr, "Field editor", nullptr, -1, -1);
         if (field != nullptr) zu_field_free(field);
     },
     nullptr},
    {"Tools", "Attach res", [] { zu_velkoran_attachfilevirtual(); }, nullptr},
    {"Tools", "Extract res", [] { zu_velkoran_extractfilevirtual(); }, nullptr},
    {"Tools", "Pack file", [] { zu_velkoran_packfile(); }, nullptr},
    {"Tools", "Unpack file", [] { zu_velkoran_unpackfile(); }, nullptr},
    {"Tools", "Sound editor",
     [] {
         // The editor's result is owned here in the same way as the picture of "Kesta": freed if
         // there is one.
         zu_tsound *sound = zu_sound_editor(nullptr);
         if (sound != nullptr) zu_sound_free(sound);
     },
     nullptr},
    {"Tools", "Graph editor",
     [] {
         // Follows the same ownership rule, with the graph editor's own free function.
         zu_tgrapheditor *graph = zu_grapheditor_launch(nullptr);
         if (graph != nullptr) zu_grapheditor_free(graph);
     },
     nullptr},
    {"Tools", "Particle edit", [] { zu_particle_emitterfree(zu_particle_editor(nullptr)); }, nullptr},
    {"Tools", "Ground generat", zu_groundgenerator_launch, nullptr},
    {"Tools", "Memory editor", [] { zu_winbox_memoryedit(nullptr); }, nullptr},
    {"Tools", "Window editor", zu_winbox_windoweditor, nullptr},
    {"Tools", "Benchmark", zu_velkoran_benchmark, nullptr},

    {"Plugin", "Load", zu_velkoran_pluginload, nullptr},
    {"Plugin", "Close", [] { zu_velkoran_pluginclose(); }, nullptr},
    {"Plugin", "Launch", [] { zu_velkoran_pluginlaunch("", nullptr, nullptr, nullptr); }, nullptr},
};

// Both pointers must be null. A row that opens a child menu also has a null command, so testing
// the command alone would make every child menu unreachable.
bool isseparator(const tmenubarentry &e) { return e.command == nullptr && e.child == nullptr; }

// The entry whose code in menu is code; null when none is. Separators run
// nothing and are never matched. The lookup answers -1 for an entry the
// menu lacks, the very code of a press that chose nothing: such a code
// matches no entry.
const tmenubarentry *findentry(zu_twinboxmenu *menu, const tmenubarentry *entries, int count, int code)
{
    // Valid codes are above 0, so this turns away both 0 and the -1 of a press that chose nothing,
    // and it covers a bar that does not exist yet.
    if (menu == nullptr || code <= 0) return nullptr;
    // The search is linear and stops at the first match; the tables are short and a search happens
    // once per menu press.
    for (int i = 0; i < count; i++) {
        const tmenubarentry &e = entries[i];
        // The separator test comes first, so no code is asked for a separator. Since code is above
        // 0 here, a lookup that answers -1 can never equal it.
        if (!isseparator(e) && code == zu_winbox_getmenu(menu, e.title, e.item)) return &e;
    }
    // Reached when the code belongs to no runnable row; both callers treat that as nothing chosen.
    return nullptr;
}

// Counts the rows in front of the closing one, separators included. It may be used only on the
// child tables: the bar's own table has no closing row, and this loop would run past its end.
int countentries(const tmenubarentry *entries)
{
    int n = 0;
    // The test is on item alone, because command and child are also null in a separator and could
    // not mark the end.
    while (entries[n].item != nullptr)
        n++;
    return n;
}

// Opens the child menu beside the title of the entry that opened it; 1 when
// one of its entries ran.
int runchild(const tmenubarentry &parent)
{
    // The bar is needed only to place the child menu; the child's codes are looked up in the child
    // itself.
    zu_twinboxmenu *bar = ptr_tvelkoran.menubar;
    // Built anew each time and freed below, so an opened child menu leaves nothing behind.
    zu_twinboxmenu *child = zu_winbox_createmenu();
    int count = countentries(parent.child);
    for (int i = 0; i < count; i++)
        zu_winbox_addmenu(child, parent.child[i].title, parent.child[i].item);
    // Waits for the user's choice and returns a code that has meaning only within child. It must
    // be turned into a row before child is freed.
    int code = zu_winbox_rollchildmenu(bar, zu_winbox_getmenu(bar, parent.title, ""), child, 0);
    // The result points into the static table, not into the menu, so it stays valid after the menu
    // is gone.
    const tmenubarentry *chosen = findentry(child, parent.child, count, code);
    // Freed before the command runs and before the early return, so that both ways out release it,
    // and a long command does not hold the menu.
    zu_winbox_freemenu(child);
    // The caller passes this 0 on and leaves the project unmarked, since nothing ran.
    if (chosen == nullptr) return 0;
    // No null test is needed: findentry skips separators, and the child tables hold no row that
    // opens a further child. A nested child menu would need a test here.
    chosen->command();
    return 1;
}

} // namespace

// Returns a new menu that the caller owns. It does not store it: zu_velkoran_menubarrun reads
// ptr_tvelkoran.menubar, so codes can be run only once the bar has been put there.
zu_twinboxmenu *zu_velkoran_menubarcreate(void)
{
    zu_twinboxmenu *bar = zu_winbox_createmenu();
    // Adds the separators too, in table order. Rows of one title are kept together in the table,
    // which also gives the titles their order on the bar.
    for (const tmenubarentry &e : menubar)
        zu_winbox_addmenu(bar, e.title, e.item);
    return bar;
}

// Answers 0 when nothing ran, 1 when a command ran and 2 when the desktop is to ask about
// quitting. An unknown code, a missing bar and a child menu left without a choice all give 0.
int zu_velkoran_menubarrun(int code)
{
    // Taken from the array itself, because this table has no closing row to count up to; added
    // rows are included without another change.
    const int count = (int)(sizeof menubar / sizeof menubar[0]);
    const tmenubarentry *e = findentry(ptr_tvelkoran.menubar, menubar, count, code);
    if (e == nullptr) return 0;
    // Compared by address and answered before anything runs, so the empty quit function is never
    // called and projectchanged keeps its value.
    if (e->command == quit) return 2;
    if (e->child != nullptr) {
        // Leaving here skips the change mark below: opening a child menu and choosing nothing
        // counts as no action.
        if (runchild(*e) == 0) return 0;
    } else {
        e->command();
    }
    // Set after any command that ran, without asking what it did; "Front view" sets it just as
    // "Save base" does. It is set last, so a command that resets the flag itself still ends with
    // it at 1.
    ptr_tvelkoran.projectchanged = 1;
    return 1;
}
