// Velkoran Zu picture editor: the "Kesta Paint" window, its menus, tool
// buttons, settings and palette boxes, and the loop that runs the tools
// until the user quits.
#include "zu_kesta.h"

#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_screen.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include <initializer_list>

namespace {

// Whether the quit question was answered Ok.
bool quit() { return zu_winbox_request("Do you want to quit Kesta Paint?", -1, -1) == 0; }

// The blank picture has the size of the screen and 24 bits per pixel. It serves both as the start
// picture and as the fallback of load.
void newkesta() { zu_kesta_setbitmap(zu_bitmap_create("Kesta", zu_screen_getsizex(), zu_screen_getsizey(), 24)); }

void load()
{
    // Recorded while the old picture is still in place, since the next line lets it go.
    zu_kesta_recordundo();
    zu_kesta_setbitmap(nullptr);
    zu_tbitmap *b = zu_kesta_load();
    // The old picture is already gone at this point, so a failed or cancelled load ends with a
    // blank one; the editor must not run without a picture.
    if (b == nullptr) {
        newkesta();
        return;
    }
    zu_bitmap_crunch(b, 0);
    zu_kesta_setbitmap(b);
}

void save()
{
    zu_kesta_save(ptr_tkesta.bitmap);
    // Each load and save in these helpers is followed by this call with 0, so editing goes on with
    // the bitmap in that same state.
    zu_bitmap_crunch(ptr_tkesta.bitmap, 0);
}

void saveas()
{
    zu_kesta_saveas(ptr_tkesta.bitmap);
    zu_bitmap_crunch(ptr_tkesta.bitmap, 0);
}

void loadbrush()
{
    // Dropped before the file is asked for, so a load that gives nothing leaves the editor without
    // a brush.
    zu_kesta_setbrush(nullptr);
    zu_tbitmap *b = zu_kesta_load();
    zu_bitmap_crunch(b, 0);
    zu_kesta_setbrush(b);
}

void savebrush()
{
    if (ptr_tkesta.brush == nullptr) return;
    zu_kesta_saveas(ptr_tkesta.brush);
    zu_bitmap_crunch(ptr_tkesta.brush, 0);
}

void newpicture()
{
    // An answer of 0 means Ok, as in quit; any other answer keeps the picture.
    if (zu_winbox_request("Delete current picture?", -1, -1) == 0) zu_kesta_newpicture();
}

void heighttonormal()
{
    // The conversion works on the picture itself, so the undo step has to come first.
    zu_kesta_recordundo();
    zu_bitmap_heighttonormalmap(ptr_tkesta.bitmap);
}

void normaltoheight()
{
    zu_kesta_recordundo();
    zu_bitmap_normaltoheightmap(ptr_tkesta.bitmap);
}

// The values exist only for this call, and whatever the plugin leaves in them is dropped.
void launchplugin()
{
    int32_t d = 0;
    float f = 0.0f;
    void *a = nullptr;
    zu_velkoran_pluginlaunch("", &d, &f, &a);
}

void pluginclose() { zu_velkoran_pluginclose(); }

// The quit entry: answers whether to leave.
bool leaving = false;
// Actions return nothing, so the answer travels through the variable leaving, which pass clears
// before the action and returns after it.
void quitentry() { leaving = quit(); }

// This wrapper and the two below drop the int result, so that the functions fit the pointer type
// in taction.
void viewpict() { zu_kesta_viewpict(); }
void createvideo() { zu_kesta_createvideo(); }
void printvideoinfo() { zu_kesta_printvideoinfo(); }

// Title and entry together find the menu code, so "Load" may stand under both File and Plugin. The
// button name refers to a row in the buttons table.
struct taction {
    const char *title;
    const char *entry;  // null: a separator
    const char *button; // null: menu only
    void (*action)(void);
};

// The order is the order in the menus. It also decides which action runs if several are triggered
// in the same pass: the first one found.
const taction actions[] = {
    {"File", "New picture", "New", newpicture},
    {"File", "Set size", "Set size", zu_kesta_setsize},
    {"File", "Change size", "Change size", zu_kesta_changesize},
    {"File", nullptr, nullptr, nullptr},
    {"File", "Load", "Load", load},
    {"File", "Save", "Save", save},
    {"File", "Save as", nullptr, saveas},
    {"File", nullptr, nullptr, nullptr},
    {"File", "Load brush", "Load brush", loadbrush},
    {"File", "Save brush", "Save brush", savebrush},
    {"File", nullptr, nullptr, nullptr},
    {"File", "Option", "Option", zu_velkoran_option},
    {"File", "View file", "View", viewpict},
    {"File", "Shift view", "Shift view", zu_kesta_shiftview},
    {"File", "Shift picture", "Shift picture", zu_kesta_shiftpicture},
    {"File", "Undo", "Undo", zu_kesta_undo},
    {"File", nullptr, nullptr, nullptr},
    {"File", "Quit kesta", "Quit", quitentry},
    {"Draw", "Point", "Draw point", zu_kesta_drawpoint},
    {"Draw", "Line", "Draw line", zu_kesta_drawline},
    {"Draw", "Square", "Draw square", zu_kesta_drawsquare},
    {"Draw", "Box", "Draw box", zu_kesta_drawbox},
    {"Draw", "Curve", "Draw curve", zu_kesta_drawcurve},
    {"Draw", "Circle", "Draw circle", zu_kesta_drawcircle},
    {"Draw", "Elipse", "Draw elipse", zu_kesta_drawelipse},
    {"Draw", "Fill", "Fill", zu_kesta_drawfill},
    {"Draw", "Fill h line", "Fillh", zu_kesta_drawfillh},
    {"Draw", "Fill v line", "Fillv", zu_kesta_drawfillv},
    {"Brush", "Get point", "Get point", zu_kesta_brushgetpoint},
    {"Brush", "Get color", nullptr, zu_kesta_brushgetcolor},
    {"Brush", "Create", nullptr, zu_kesta_brushcreate},
    {"Brush", "Create smooth", nullptr, zu_kesta_brushcreatesmooth},
    {"Brush", "Move", "Move", zu_kesta_brushmove},
    {"Brush", "Copy", "Copy", zu_kesta_brushcopy},
    {"Brush", "Mirror h", "Mirrorh", zu_kesta_brushmirrorh},
    {"Brush", "Mirror v", "Mirrorv", zu_kesta_brushmirrorv},
    {"Brush", "Rotate", "Rotate", zu_kesta_brushrotate},
    {"Brush", "Set size", "Brush set size", zu_kesta_brushsetsize},
    {"Brush", "Change size", "Brush change size", zu_kesta_brushchangesize},
    {"Brush", "Set small text", nullptr, zu_kesta_brushsetsmalltext},
    {"Brush", "Set text", "Draw text", zu_kesta_brushsettext},
    {"Colors", "Import", "Color import", zu_kesta_colorsimport},
    {"Colors", "Default", "Color default", zu_kesta_colorsdefault},
    {"Colors", "Copy", "Color copy", zu_kesta_colorscopy},
    {"Colors", "Gradient", "Color gradient", zu_kesta_colorsgradient},
    {"Colors", "Scan", "Color scan", zu_kesta_colorsscan},
    {"Colors", "Monochrome", "Color monochrome", zu_kesta_colorsmonochrome},
    {"Colors", "Adjust", "Color adjust", zu_kesta_colorsadjust},
    {"Colors", "Copy block", "Color copy block", zu_kesta_colorscopyblock},
    {"Colors", "Reduce", "Color reduce", zu_kesta_colorsreduce},
    {"Colors", "Organize", "Color organize", zu_kesta_colorsorganize},
    {"Filter", "Smooth", "Filter smooth", zu_kesta_filtersmooth},
    {"Filter", "Monochrome", "Filter monochrome", zu_kesta_filtermonochrome},
    {"Filter", "Add color", "Filter add color", zu_kesta_filteraddcolor},
    {"Filter", "Replace color", "Filter replace color", zu_kesta_filterreplacecolor},
    {"Filter", "Rgb to alpha", nullptr, zu_kesta_filterrgbtoalpha},
    {"Filter", "Alpha to rgb", nullptr, zu_kesta_filteralphatorgb},
    {"Filter", "Height to norm", nullptr, heighttonormal},
    {"Filter", "Norm to height", nullptr, normaltoheight},
    {"Video", "Make video", "Make video", createvideo},
    {"Video", "Video info", "Video info", printvideoinfo},
    {"Plugin", "Load", nullptr, zu_velkoran_pluginload},
    {"Plugin", "Close", nullptr, pluginclose},
    {"Plugin", "Launch", nullptr, launchplugin},
};

struct tbutton {
    // Must match the button name in actions letter for letter, or a click does not reach the
    // action.
    const char *name;
    // The icon number is an index into the array of 64 icons and has to stay below that.
    int icon, x, y;
};

const tbutton buttons[] = {
    {"Quit", 56, 2, 10},
    {"New", 18, 15, 10},
    {"Change size", 19, 2, 23},
    {"Set size", 20, 15, 23},
    {"Load", 16, 2, 36},
    {"Save", 17, 15, 36},
    {"Undo", 39, 2, 49},
    {"Option", 27, 15, 49},
    {"View", 28, 2, 62},
    {"Shift picture", 48, 15, 62},
    {"Get point", 0, 2, 75},
    {"Draw point", 1, 15, 75},
    {"Draw line", 2, 2, 88},
    {"Draw square", 3, 15, 88},
    {"Draw box", 4, 2, 101},
    {"Draw curve", 5, 15, 101},
    {"Draw circle", 6, 2, 114},
    {"Draw elipse", 7, 15, 114},
    {"Fill", 8, 2, 127},
    {"Fillh", 9, 15, 127},
    {"Fillv", 10, 2, 140},
    {"Draw text", 11, 15, 140},
    {"Load brush", 16, 2, 153},
    {"Save brush", 17, 15, 153},
    {"Move", 23, 2, 166},
    {"Copy", 22, 15, 166},
    {"Mirrorh", 24, 2, 179},
    {"Mirrorv", 25, 15, 179},
    {"Rotate", 26, 2, 192},
    {"Empty", 58, 15, 192},
    {"Brush set size", 20, 2, 205},
    {"Brush change size", 19, 15, 205},
    {"Shift view", 48, 161, 159},
    {"Make video", 12, 229, 154},
    {"Video info", 15, 242, 154},
    {"Filter smooth", 37, 261, 154},
    {"Filter monochrome", 32, 274, 154},
    {"Filter add color", 33, 287, 154},
    {"Filter replace color", 29, 300, 154},
    {"Color import", 16, 183, 179},
    {"Color default", 21, 196, 179},
    {"Color copy", 29, 209, 179},
    {"Color gradient", 30, 222, 179},
    {"Color scan", 31, 235, 179},
    {"Color monochrome", 32, 248, 179},
    {"Color adjust", 33, 261, 179},
    {"Color copy block", 34, 274, 179},
    {"Color reduce", 35, 287, 179},
    {"Color organize", 36, 300, 179},
};

// The position is the value stored as the draw type, so the order must not be changed.
// "drawflatadd", for instance, is 2.
const char *const modes[12] = {"drawflat",       "drawgour",       "drawflatadd",   "drawgouradd",
                               "drawflatsub",    "drawgoursub",    "drawflatmul",   "drawgourmul",
                               "drawflatbinary", "drawgourbinary", "drawflatalpha", "drawgouralpha"};

// Builds "Color17" from 17. The window builder and pass both use it, so the names of the palette
// boxes agree.
void colorname(char *text, int i)
{
    tstr number;
    zu_str_copy(text, "Color");
    zu_str_inttodec(number, i);
    zu_str_append(text, number);
}

void buildwindow(zu_tbitmap *icons[64])
{
    tkesta &k = ptr_tkesta;
    // Each icon is made once and shared by the buttons that use it, such as 16 for "Load", "Load
    // brush" and "Color import". The caller owns the array and frees it after the window is gone.
    for (const tbutton &b : buttons)
        if (icons[b.icon] == nullptr) icons[b.icon] = zu_winbox_createicon(b.icon);
    zu_twinboxmenu *menu = zu_winbox_createmenu();
    for (const taction &a : actions)
        zu_winbox_addmenu(menu, a.title, a.entry != nullptr ? a.entry : "--------------");
    // Menu and client picture are stored before the window is tried, so zu_kesta_main can free
    // them if that fails.
    k.menu = menu;
    k.clientbitmap = zu_winbox_windowcreatebitmap("Kesta Paint", 315, 208, menu, zu_winbox_getcolor1(),
                                                  zu_winbox_getcolor2(), zu_winbox_getcolor3());
    zu_twbwindow *w = zu_winbox_windowcreate("Kesta Paint", k.clientbitmap, menu, 0, -1, -1);
    k.window = w;
    if (w == nullptr) return;
    // The fields are bound to members of ptr_tkesta by address, so an edit changes the editor's
    // state directly.
    zu_winbox_windowcreatecharinputressource(w, "Name", "Name", 28, 10, 64, k.name, 0);
    zu_winbox_windowcreatecolorressource(w, "Brush color", "Brush color", 247, 108, &k.alpha, &k.red, &k.green, &k.blue,
                                         0);
    zu_winbox_windowcreateintinputressource(w, "Size x", "Size x", 28, 22, 5, 0, 4096, &k.sizex, 0);
    zu_winbox_windowcreateintinputressource(w, "Size y", "Size y", 103, 22, 5, 0, 4096, &k.sizey, 0);
    zu_winbox_windowcreateintinputressource(w, "Bit per pixel [8;12;16;24;32]", "Bit per pixel [8;12;16;24;32]", 176,
                                            22, 5, 0, 32, &k.bitperpixel, 0);
    zu_winbox_windowcreatelineressource(w, "Line0", "", 28, 34, 287, 0);
    zu_winbox_windowcreateboxressource(w, "Picture", "Picture", 28, 39, 128, 128, 0);
    zu_winbox_windowcreateboxressource(w, "Brush", "Brush", 247, 39, 64, 64, 0);
    // The check boxes share one flag word: 1, 2 and 4 for this and the next two, then 8, 16, 32
    // and 64 for alpha, red, green and blue. tkestamask shifts the last four down by 3, so alpha
    // and red alone, 24, become 3.
    zu_winbox_windowcreatecheckboxressource(w, "Draw bar", "Draw bar", 161, 39, 1, 0, &k.flag, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Coordinate", "Coordinate", 161, 49, 2, 0, &k.flag, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Change palette", "Change palette", 161, 59, 4, 0, &k.flag, 0);
    zu_winbox_windowcreateintinputressource(w, "Zoom", "Zoom", 161, 69, 5, 0, 3, &k.zoom, 0);
    zu_winbox_windowcreateintinputressource(w, "Precision", "Precision", 161, 81, 5, 0, 255, &k.precision, 0);
    zu_winbox_windowcreatecharinputressource(w, "Render", "", 161, 93, 14, k.drawtypename, 0);
    zu_winbox_windowcreatebuttonressource(w, "Mode", "Mode", nullptr, 224, 93, 0, 0, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Alpha", "Alpha", 161, 105, 8, 0, &k.flag, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Red", "Red", 161, 115, 16, 0, &k.flag, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Green", "Green", 161, 125, 32, 0, &k.flag, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Blue", "Blue", 161, 135, 64, 0, &k.flag, 0);
    zu_winbox_windowcreategroupboxressource(w, "Palette", "", 53, 195, 258, 18, 0);
    zu_winbox_windowcreategroupboxressource(w, "Filter", "Filter", 258, 145, 53, 20, 0);
    zu_winbox_windowcreategroupboxressource(w, "Video", "Video", 226, 145, 27, 20, 0);
    zu_winbox_windowcreategroupboxressource(w, "Color", "Color", 180, 170, 131, 20, 0);
    for (const tbutton &b : buttons)
        zu_winbox_windowcreateinvisiblebuttonressource(w, b.name, "", icons[b.icon], b.x, b.y, 12, 12, 0);
    // The "Palette" box has to exist before this. Its position is halved to get back to the units
    // in which controls are placed.
    int px = zu_winbox_windowgetposxressource(w, "Palette") / 2,
        py = zu_winbox_windowgetposyressource(w, "Palette") / 2;
    for (int n = 0; n < 256; n++) {
        tstr name;
        colorname(name, n);
        // 64 boxes in each of 4 rows, 2 units wide and 4 apart. Entry 70 is column 6 in row 1, so
        // it lies 26 right of and 6 below the corner of the group box.
        zu_winbox_windowcreateboxressource(w, name, "", px + 2 + 4 * (n & 63), py + 2 + 4 * (n >> 6), 2, 2, 0);
    }
}

// One pass over the controls and the menu code; true when the editor is
// to be left.
bool pass(int code)
{
    tkesta &k = ptr_tkesta;
    zu_twbwindow *w = k.window;
    if (zu_winbox_windowtestressource(w, "Name")) zu_bitmap_setname(k.bitmap, k.name);
    if (zu_winbox_windowtestressource(w, "Bit per pixel [8;12;16;24;32]")) {
        zu_kesta_recordundo();
        // A depth other than 8, 12, 16, 24 or 32 converts nothing, and the field is set back to
        // the picture's real depth.
        int bits = k.bitperpixel;
        if (bits == 8 || bits == 12 || bits == 16) {
            // Dithering is off only when the setting is 0; a missing key gives -1 and leaves it
            // on.
            if (zu_field_getnamedkeyint(zu_sys_getfield(), "velkoran_dithering", -1) != 0) {
                // Copied before the conversion, because the dither step needs the colours that the
                // conversion takes away.
                zu_tbitmap *origin = zu_bitmap_copy(k.bitmap);
                zu_bitmap_convert(k.bitmap, bits);
                zu_bitmap_dither(k.bitmap, origin);
                zu_bitmap_free(origin);
            } else
                zu_bitmap_convert(k.bitmap, bits);
        } else if (bits == 24 || bits == 32)
            zu_bitmap_convert(k.bitmap, bits);
        else
            k.bitperpixel = zu_bitmap_getbitpixel(k.bitmap);
    }
    // Tested for the effect of the call alone. The answers are dropped, as the zoom and the flags
    // are written through their addresses.
    for (const char *name : {"Line0", "Picture", "Brush", "Zoom", "Draw bar", "Coordinate"})
        zu_winbox_windowtestressource(w, name);
    // A changed brush colour also goes into the palette entry picked last, so the two stay the
    // same.
    if (zu_winbox_windowtestressource(w, "Brush color"))
        zu_bitmap_setpalette(k.bitmap, k.currentpalette, k.alpha, k.red, k.green, k.blue);
    if (zu_winbox_windowtestressource(w, "Mode")) {
        for (int i = 0; i < 12; i++)
            zu_winbox_addselect(i, modes[i], 0);
        int id = 0;
        tstr text = {};
        int chosen = zu_winbox_select("Draw mode", &id, text, -1, -1, 0);
        // The index is stored only if it names one of the 12 modes; otherwise the draw type stays
        // as it was.
        if (chosen >= 0 && chosen < 12) k.drawtype = chosen;
    }
    for (int n = 0; n < 256; n++) {
        tstr name;
        colorname(name, n);
        if (!zu_winbox_windowtestressource(w, name)) continue;
        zu_kesta_pickpalette(n);
        // The colour of the clicked entry becomes the brush colour.
        zu_bitmap_getpalette(k.bitmap, n, &k.alpha, &k.red, &k.green, &k.blue);
        // With a brush set, lines and points would go on using it; dropping it makes them use the
        // plain colour just picked.
        zu_kesta_setbrush(nullptr);
    }
    for (const taction &a : actions) {
        if (a.entry == nullptr) continue;
        // Codes of 0 and -1 are no menu choice and must not match an entry.
        bool chosen = code > 0 && zu_winbox_getmenu(k.menu, a.title, a.entry) == code;
        // A matching menu entry settles it before the button is tested; an action without a button
        // can be reached from the menu only.
        if (!chosen && (a.button == nullptr || !zu_winbox_windowtestressource(w, a.button))) continue;
        leaving = false;
        a.action();
        // One action per pass: the menu code is used up, and other controls wait for the next
        // round.
        return leaving;
    }
    return false;
}

} // namespace

zu_tbitmap *zu_kesta_main(zu_tbitmap *picture)
{
    zu_screen_clear();
    zu_kesta_resetstate();
    // The state is reset first, then given the picture. Load or New may replace it later, so the
    // caller has to go on with the returned bitmap and not with the one passed in.
    ptr_tkesta.bitmap = picture;
    if (picture == nullptr) newkesta();
    // Starts as all null, which is how buildwindow knows that an icon is still to be made.
    zu_tbitmap *icons[64] = {};
    buildwindow(icons);
    // If the window could not be made, the loop is skipped and the picture is handed back after
    // the cleanup.
    if (ptr_tkesta.window != nullptr) {
        // Starts the fills at their strictest setting.
        ptr_tkesta.precision = 255;
        zu_kesta_displaywindow();
        // No menu entry is chosen before the first pass.
        int code = 0;
        for (;;) {
            if (pass(code)) break;
            zu_kesta_displaywindow();
            int x = 0, y = 0;
            code = zu_winbox_windowtest(ptr_tkesta.window, &x, &y);
            // Closing the window asks first. If the user stays, the -1 goes into the next pass,
            // which takes it for no choice.
            if (code == -1 && quit()) break;
        }
    }
    zu_kesta_setbrush(nullptr);
    zu_bitmap_free(ptr_tkesta.undobitmap);
    ptr_tkesta.undobitmap = nullptr;
    // The window owns its menu and client picture.
    if (ptr_tkesta.window != nullptr)
        zu_winbox_windowkill(ptr_tkesta.window);
    else {
        // With no window to own them, the two parts made before it are freed here.
        zu_bitmap_free(ptr_tkesta.clientbitmap);
        zu_winbox_freemenu(ptr_tkesta.menu);
    }
    // Cleared so that nothing reached through ptr_tkesta still points to the freed parts.
    ptr_tkesta.window = nullptr;
    ptr_tkesta.menu = nullptr;
    ptr_tkesta.clientbitmap = nullptr;
    // Freed only after the window, since its buttons refer to these icons.
    for (zu_tbitmap *&icon : icons)
        zu_bitmap_free(icon);
    // The picture outlives the editor: it is taken out of the state and belongs to the caller
    // again.
    zu_tbitmap *result = ptr_tkesta.bitmap;
    ptr_tkesta.bitmap = nullptr;
    return result;
}
