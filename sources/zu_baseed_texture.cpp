// Velkoran Zu base editor: the texture editor over the world materials of
// the edited base (thumbnails eight at a time, bulk import and export in
// four picture formats, memory statistics, the script plug-ins), and one
// world texture edited in the picture editor.
#include "zu_baseed.h"

#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_kesta.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Full red in 16-bit 5-6-5 colour: the top five bits are set, green and blue are 0.
constexpr int red = 0xF800;

// The same index picks the format's name here and its extension in the next table, so both must
// keep the same order and length.
const char *const formatnames[4] = {"Vkp - Torvel Kesta Paint file format",
                                    "Vko - Old Torvel Kesta Paint 4 file format", "Tga - Targa file format",
                                    "Gif - Compuserve file format"};
const char *const extensions[4] = {".vkp", ".vko", ".tga", ".gif"};

// A null base gives a null world, so callers need to test only the world.
zu_tworld3d *worldof(zu_tbase *base) { return base != nullptr ? zu_base_getworld3d(base) : nullptr; }

// Null covers two cases, no material at this index and a material without a picture.
zu_tbitmap *materialpicture(zu_tworld3d *world, int i)
{
    zu_tmaterial3d *material = zu_world3d_getindexedmaterial3d(world, i);
    return material != nullptr ? zu_material3d_getbitmap(material) : nullptr;
}

// "<picture name without folder, cut at its first dot><extension>".
void texturefile(char *out, zu_tbitmap *picture, const char *extension)
{
    // A picture named "walls/brick.old.tga" with ".vko" becomes "brick.vko". Pictures that differ
    // only in folder or in what follows the first dot share one file.
    zu_str_getfilename(out, picture != nullptr ? zu_bitmap_getname(picture) : "");
    zu_str_append(out, extension);
}

// The format list; -1 when cancelled.
int selectformat()
{
    // The entries are added in table order, so the chosen position is also the index into the
    // extensions.
    for (int i = 0; i < 4; i++)
        zu_winbox_addselect(i, formatnames[i], 0);
    int position = zu_winbox_select("Select picture format to export", nullptr, nullptr, -1, -1, 0);
    return position >= 0 && position < 4 ? position : -1;
}

// The folder dialog only moves the current folder; its answer is not used,
// and a cancel reads or writes where the folder already is.
void selectfolder()
{
    tstr ignored = "";
    zu_winbox_fileselect("Select directory", "*", ignored, -1, -1);
}

// Reports a file that did not load; the import then carries on with the next one.
void missing(const char *file)
{
    tstr text = "Warning, texture not found: ";
    zu_str_append(text, file);
    zu_winbox_printcolorconsol(text, red);
}

// Takes 64 bits because the sums over all textures can pass the int range; PRId64 supplies the
// matching format on each platform.
void statline(const char *label, int64_t value)
{
    tstr text;
    snprintf(text, sizeof text, "%s%" PRId64, label, value);
    zu_winbox_printconsol(text);
}

// Shortens the text in place, so it needs a writable copy. Texts of 17 characters or fewer stay as
// they are.
void cut17(char *text)
{
    if (strlen(text) > 17) text[17] = 0;
}

// The open texture editor's window, for whoever drives it from outside.
zu_twbwindow *openwindow = nullptr;

constexpr int nbslot = 8;
const char *const slotnames[nbslot] = {"Text0", "Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7"};

} // namespace

// Null unless the editor's loop is running, so a caller has to test it and must not keep it after
// the editor closes.
zu_twbwindow *zu_baseed_gettexturewindow(void) { return openwindow; }

// An index outside 0 to 3 gives an empty text, not null.
const char *zu_baseed_gettextureextension(int index) { return index >= 0 && index < 4 ? extensions[index] : ""; }

// Prints the memory the world's textures would take in several formats. A null world prints zeros,
// and a material without a picture counts as a texture but adds no bytes.
void zu_baseed_printtexturestatistic(zu_tworld3d *world)
{
    int n = world != nullptr ? zu_world3d_getnbmaterial3d(world) : 0;
    int64_t system = 0, bits4 = 0, bits8 = 0, bits16 = 0, s3tc = 0, bits32 = 0;
    for (int i = 0; i < n; i++) {
        zu_tbitmap *picture = materialpicture(world, i);
        if (picture == nullptr) continue;
        // Widened before multiplying, so the products below are computed in 64 bits. A 256 by 256
        // picture without alpha adds 33792, 65600, 131072, 32768 and 262144 bytes to the five
        // video sums in the order printed; with alpha the s3tc share is 65536.
        int64_t w = zu_bitmap_getsizex(picture), h = zu_bitmap_getsizey(picture);
        system += (int64_t)zu_bitmap_getsize(picture) + 1536;
        bits4 += w * h / 2 + 1024;
        bits8 += w * h + 64;
        bits16 += w * h * 2;
        s3tc += zu_bitmap_isalphapresent(picture) ? w * h : w * h / 2;
        bits32 += w * h * 4;
    }
    statline("Number of textures: ", n);
    statline("Texture size in system memory: ", system);
    statline("Texture size 4 bits in video memory: ", bits4);
    statline("Texture size 8 bits in video memory: ", bits8);
    statline("Texture size 16 bits in video memory: ", bits16);
    statline("Texture size s3tc in video memory: ", s3tc);
    statline("Texture size 32 bits in video memory: ", bits32);
}

// Returns a reduced copy that the caller must free and fills three caption lines of at most 17
// characters. On a null result the lines are left untouched.
zu_tbitmap *zu_baseed_texturethumbnail(zu_tbitmap *picture, char *line0, char *line1, char *line2)
{
    if (picture == nullptr) return nullptr;
    zu_tbitmap *thumb = zu_bitmap_copy(picture);
    if (thumb == nullptr) return nullptr;
    // These steps change only the copy, so the size, depth and crunch read further down are still
    // the original's.
    zu_bitmap_crunch(thumb, 0);
    zu_bitmap_convert(thumb, 16);
    zu_bitmap_changesize(thumb, 128, 128);
    tstr number = "";
    zu_str_copy(line0, zu_bitmap_getname(picture));
    cut17(line0);
    zu_str_inttodec(line1, zu_bitmap_getsizex(picture));
    const int fields[3] = {zu_bitmap_getsizey(picture), zu_bitmap_getbitpixel(picture), zu_bitmap_getcrunch(picture)};
    // A 256 by 128 picture with 16 bits, crunch 0 and alpha gives "256*128*16*0*argb", exactly 17
    // characters. "1024*1024*32*0*argb" has 19 and is cut to "1024*1024*32*0*ar".
    for (int v : fields) {
        zu_str_inttodec(number, v);
        zu_str_append(line1, "*");
        zu_str_append(line1, number);
    }
    zu_str_append(line1, zu_bitmap_isalphapresent(picture) ? "*argb" : "*rgb");
    cut17(line1);
    // The colour count is taken from the converted thumbnail, the byte count from the original
    // with the same 1536 added as in the statistics.
    zu_str_inttodec(line2, zu_bitmap_getnbcolor(thumb));
    zu_str_inttodec(number, zu_bitmap_getsize(picture) + 1536);
    zu_str_append(line2, "*");
    zu_str_append(line2, number);
    cut17(line2);
    return thumb;
}

// Reloads the world's pictures and then the base's own from the current folder, and returns how
// many files loaded. Without a world nothing is read, not even for the base pictures.
int zu_baseed_importalltexture(zu_tbase *base, const char *extension)
{
    zu_tworld3d *world = worldof(base);
    if (world == nullptr) return 0;
    int found = 0;
    zu_twbwindow *progress = zu_winbox_installprogress(-1, -1);
    zu_winbox_printconsol("Importing textures...");
    zu_winbox_progress(progress, "Importing world3d textures...", 0, 0);
    tstr file = "";
    int n = zu_world3d_getnbmaterial3d(world);
    for (int i = 0; i < n; i++) {
        zu_tmaterial3d *material = zu_world3d_getindexedmaterial3d(world, i);
        zu_tbitmap *picture = material != nullptr ? zu_material3d_getbitmap(material) : nullptr;
        texturefile(file, picture, extension);
        zu_tbitmap *loaded = zu_bitmap_loadall(file);
        if (loaded != nullptr) {
            zu_winbox_printconsol(file);
            if (picture != nullptr) {
                // The record stays (others hold it); its content is the file's.
                zu_bitmap_merge(picture, loaded);
                // After the merge only the record of the loaded picture is released;
                // zu_bitmap_free is used elsewhere for pictures that were not merged.
                zu_mem_dealloc(loaded);
            } else {
                // The material takes the loaded picture itself, so it must not be released here.
                zu_material3d_setbitmap(material, loaded);
            }
            zu_material3d_check(material);
            found++;
        } else {
            missing(file);
        }
        // Progress runs to 256: material 5 of 10 shows 128. The division is only reached when n is
        // above 0.
        zu_winbox_progress(progress, "Importing world3d textures...", 0, i * 256 / n);
    }
    zu_winbox_progress(progress, "Importing world3d textures...", 0, 256);
    int nb = zu_base_getnbbitmap(base);
    for (int j = 0; j < nb; j++) {
        zu_tmaterial3d *material = zu_base_getindexedbitmapmaterial3d(base, j);
        zu_tbitmap *picture = material != nullptr ? zu_material3d_getbitmap(material) : nullptr;
        texturefile(file, picture, extension);
        zu_tbitmap *loaded = material != nullptr ? zu_bitmap_loadall(file) : nullptr;
        if (loaded != nullptr) {
            zu_winbox_printconsol(file);
            // Here the record is replaced, not merged. The new picture is attached before the old
            // one is freed, and pointers to the old one are invalid from then on.
            zu_material3d_setbitmap(material, loaded);
            if (picture != nullptr) zu_bitmap_free(picture);
            found++;
        } else {
            missing(file);
        }
        zu_winbox_progress(progress, "Importing base textures...", 0, j * 256 / nb);
    }
    zu_winbox_progress(progress, "Importing base textures...", 0, 256);
    zu_winbox_uninstallprogress(progress);
    return found;
}

// Writes the world's pictures into the current folder; base pictures are not written. The result
// is the number of materials, including those skipped for having no picture.
int zu_baseed_exportalltexture(zu_tbase *base, const char *extension)
{
    zu_tworld3d *world = worldof(base);
    if (world == nullptr) return 0;
    tstr file = "";
    int n = zu_world3d_getnbmaterial3d(world);
    for (int i = 0; i < n; i++) {
        zu_tbitmap *picture = materialpicture(world, i);
        if (picture == nullptr) continue;
        texturefile(file, picture, extension);
        zu_bitmap_saveall(picture, file);
    }
    return n;
}

// Runs the texture window until Exit or close. Each pass handles the menu code of the pass before,
// then the box hits, then redraws and reads the next event.
int zu_baseed_textureeditor(zu_tbase *base)
{
    zu_tworld3d *world = worldof(base);
    if (world == nullptr || zu_world3d_getnbmaterial3d(world) == 0) return 0;
    zu_twinboxmenu *menu = zu_winbox_createmenu();
    // These texts are also the keys by which the loop finds each command's code, so a changed
    // label must change there too.
    for (const char *item : {"Import all", "Export all", "Statistic", ZU_WINBOX_MENUSEPARATOR, "Exit"})
        zu_winbox_addmenu(menu, "File", item);
    for (const char *item : {"Load", "Close", "Launch"})
        zu_winbox_addmenu(menu, "Plugin", item);
    zu_tbitmap *client = zu_winbox_windowcreatebitmap("Texture editor", 289, 174, menu, zu_winbox_getcolor1(),
                                                      zu_winbox_getcolor2(), zu_winbox_getcolor3());
    zu_twbwindow *w = zu_winbox_windowcreate("Texture editor", client, menu, 0, -1, -1);
    if (w == nullptr) {
        if (client != nullptr) zu_bitmap_free(client);
        zu_winbox_freemenu(menu);
        return 0;
    }
    const int boxes[nbslot][2] = {{2, 10}, {71, 10}, {140, 10}, {209, 10}, {2, 97}, {71, 97}, {140, 97}, {209, 97}};
    // Creation order: the top row left to right, then the bottom row right
    // to left.
    for (int i : {0, 1, 2, 3, 7, 6, 5, 4})
        zu_winbox_windowcreateboxressource(w, slotnames[i], "", boxes[i][0], boxes[i][1], 64, 64, 0);
    // The scroller gets the addresses of these locals, so they are declared outside the loop and
    // last as long as the window. The loop refreshes maximum and uses first as the material shown
    // in slot 0.
    int32_t minimum = 0, maximum = zu_world3d_getnbmaterial3d(world), first = 0, inertia = 0;
    zu_winbox_windowcreatevscrollerressource(w, "Name", "Name", 278, 10, &minimum, &maximum, 4, &first, &inertia, 0);
    openwindow = w;
    // With 0 the first pass skips the menu and draws before waiting for input.
    int code = 0;
    for (;;) {
        int count = zu_world3d_getnbmaterial3d(world);
        if (code > 0) {
            if (zu_winbox_getmenu(menu, "File", "Import all") == code) {
                int format = selectformat();
                if (format >= 0) {
                    // The folder must be chosen first, because the file names carry no folder of
                    // their own.
                    selectfolder();
                    zu_baseed_importalltexture(base, extensions[format]);
                }
            }
            if (zu_winbox_getmenu(menu, "File", "Export all") == code) {
                int format = selectformat();
                if (format >= 0) {
                    selectfolder();
                    zu_baseed_exportalltexture(base, extensions[format]);
                }
            }
            if (zu_winbox_getmenu(menu, "File", "Statistic") == code) {
                zu_baseed_printtexturestatistic(world);
                zu_winbox_consol(-1, -1);
            }
            if (zu_winbox_getmenu(menu, "File", "Exit") == code) break;
            if (zu_winbox_getmenu(menu, "Plugin", "Load") == code) zu_velkoran_pluginload();
            if (zu_winbox_getmenu(menu, "Plugin", "Close") == code) zu_velkoran_pluginclose();
            if (zu_winbox_getmenu(menu, "Plugin", "Launch") == code)
                zu_velkoran_pluginlaunch("", nullptr, nullptr, nullptr);
        }
        // Every box's hit is read so that none stays pending; the first one
        // with a material opens the material editor.
        int pressed = -1;
        // The hit test has to stay leftmost in the condition, or a short circuit would skip
        // reading it. With first at 10, slot 3 stands for material 13.
        for (int i = 0; i < nbslot; i++)
            if (zu_winbox_windowtestressource(w, slotnames[i]) && pressed < 0 && first + i < count) pressed = i;
        if (pressed >= 0) zu_material3d_edit(zu_world3d_getindexedmaterial3d(world, first + pressed));
        zu_winbox_windowdisplay(w);
        // Read again because the material editor or a menu command may have run since the last
        // count.
        count = zu_world3d_getnbmaterial3d(world);
        maximum = count;
        if (first < 0) first = 0;
        for (int i = 0; i < nbslot && first + i < count; i++) {
            tstr lines[3];
            zu_tbitmap *thumb = zu_baseed_texturethumbnail(materialpicture(world, first + i), lines[0], lines[1],
                                                           lines[2]);
            if (thumb == nullptr) continue;
            int x = zu_winbox_windowgetposxressource(w, slotnames[i]);
            int y = zu_winbox_windowgetposyressource(w, slotnames[i]);
            zu_winbox_windowdrawbitmap(w, x + 2, y + 2, thumb, 0, 255, 255, 255, 255);
            for (int l = 0; l < 3; l++)
                zu_winbox_windowprint(w, lines[l], x, y + 136 + 12 * l, 2, zu_winbox_getcolor4());
            // Thumbnails are rebuilt on every pass, so each is freed once it is drawn.
            zu_bitmap_free(thumb);
        }
        int x = 0, y = 0;
        code = zu_winbox_windowtest(w, &x, &y);
        if (code == -1) break;
    }
    // Cleared before the window is destroyed, so the getter cannot hand out a dead window.
    openwindow = nullptr;
    zu_winbox_windowkill(w);
    return 0;
}

// Edits a copy of one texture and takes it over only after the user agrees. Index -1 asks for the
// texture; no world, a bad index or a missing picture ends the call with 0.
int zu_baseed_edittexture(zu_tbase *base, int index)
{
    zu_tworld3d *world = worldof(base);
    if (world == nullptr) return 0;
    int n = zu_world3d_getnbmaterial3d(world);
    if (index == -1) {
        for (int i = 0; i < n; i++) {
            zu_tbitmap *picture = materialpicture(world, i);
            const char *name = picture != nullptr ? zu_bitmap_getname(picture) : nullptr;
            // Materials without a picture still get an entry, which keeps each id equal to its
            // material index.
            zu_winbox_addselect(i, name != nullptr ? name : "", 0);
        }
        int32_t id = -1;
        if (n == 0 || zu_winbox_select("Select texture", &id, nullptr, -1, -1, 1) < 0) return 0;
        index = id;
    }
    if (index < 0 || index >= n) return 0;
    zu_tbitmap *picture = materialpicture(world, index);
    if (picture == nullptr) return 0;
    tstr name = "";
    zu_str_copy(name, zu_bitmap_getname(picture));
    // The picture editor works on the copy, so the original stays unchanged until the merge. A
    // null result ends the edit without asking.
    zu_tbitmap *edited = zu_kesta_main(zu_bitmap_copy(picture));
    if (edited == nullptr) return 0;
    if (zu_winbox_request("Do you want to save your modifications?", -1, -1) == 0) {
        zu_bitmap_merge(picture, edited);
        // Puts back the name saved before editing, so the texture keeps it whatever name the
        // edited copy carries.
        zu_bitmap_setname(picture, name);
        zu_mem_dealloc(edited);
    } else {
        zu_bitmap_free(edited);
    }
    return 0;
}
