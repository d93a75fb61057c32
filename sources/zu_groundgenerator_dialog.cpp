// Velkoran Zu ground generator: the "Ground generator" dialog, which picks
// the four pictures, edits them in the picture editor, loads and saves
// "gnd" files and hands the generated scene to the base editor.
#include "zu_groundgenerator.h"

#include "zu_baseed.h"
#include "zu_bitmap.h"
#include "zu_file.h"
#include "zu_kesta.h"
#include "zu_keyboard.h"
#include "zu_scn3d.h"
#include "zu_winbox.h"

namespace {

constexpr char PICTURES[] = "vkp,vko,tga,iff,bmp,gif,pcx,*";
constexpr int PREVIEW = 64;

// One picture of the state as the dialog shows and edits it.
struct tslot {
    const char *button;
    const char *box;
    const char *title;
    zu_tbitmap **field;
    int (*set)(zu_tbitmap *);
};

// The editor or the loader handed back a picture: it goes to the setter,
// and a declined one is freed, so that the field never keeps a picture
// that is no longer the state's.
void take(const tslot &s, zu_tbitmap *picture)
{
    *s.field = nullptr;
    if (picture != nullptr && !s.set(picture)) zu_bitmap_free(picture);
}

void choose(const tslot &s)
{
    tstr path = "";
    zu_winbox_fileselect(s.title, PICTURES, path, -1, -1);
    if (zu_file_getsize(path) == 0) {
        zu_bitmap_free(*s.field);
        *s.field = nullptr;
        return;
    }
    zu_tbitmap *picture = zu_bitmap_loadall(path);
    if (picture == nullptr) return;
    zu_bitmap_free(*s.field);
    take(s, picture);
}

// The picture editor may free what it is given (New, or Undo and leave):
// the field lets go of it first and takes what comes back.
void edit(const tslot &s)
{
    zu_tbitmap *picture = *s.field;
    *s.field = nullptr;
    take(s, zu_kesta_main(picture));
}

void preview(zu_twbwindow *w, const tslot &s)
{
    if (*s.field == nullptr) return;
    zu_tbitmap *copy = zu_bitmap_copy(*s.field);
    if (copy == nullptr) return;
    zu_bitmap_decrunch(copy);
    zu_bitmap_convert16(copy);
    zu_bitmap_changesize(copy, PREVIEW, PREVIEW);
    zu_winbox_windowdrawbitmap(w, zu_winbox_windowgetposxressource(w, s.box) + 2,
                               zu_winbox_windowgetposyressource(w, s.box) + 2, copy, zu_bitmap_drawflat, 255, 255, 255,
                               255);
    zu_bitmap_free(copy);
}

void generate(void)
{
    if (ptr_tgroundgenerator.bitmapheight == nullptr) return;
    zu_tscn3d *scene = zu_groundgenerator_generatescn3d();
    // Over the budget nothing was made: the editor keeps its scene.
    if (scene == nullptr) return;
    zu_tscn3d *old = zu_baseed_getptrscn3d();
    if (old != nullptr) zu_scn3d_free(old);
    zu_baseed_setptrscn3d(scene);
}

void buildcontrols(zu_twbwindow *w)
{
    tgroundgenerator &g = ptr_tgroundgenerator;
    zu_winbox_windowcreatebuttonressource(w, "Height bitmap", "Height bitmap ", nullptr, 4, 42, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Ground bitmap", "Ground bitmap ", nullptr, 4, 55, 0, 0, 0);
    zu_winbox_windowcreateblackboxressource(w, "Heightbox", "", 4, 5, 32, 32, 0);
    zu_winbox_windowcreateblackboxressource(w, "Groundbox", "", 41, 5, 32, 32, 0);
    zu_winbox_windowcreategroupboxressource(w, "Name", "", 1, 2, 151, 64, 0);
    // The right-hand buttons end inside the window, and "Save" clears "Load".
    zu_winbox_windowcreatebuttonressource(w, "Generate", "Generate", nullptr, 111, 91, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Load", "Load", nullptr, 2, 91, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Save", "Save", nullptr, 32, 91, 0, 0, 0);
    zu_winbox_windowcreatelineressource(w, "Line2", "", 1, 86, 155, 0);
    zu_winbox_windowcreatelineressource(w, "Line1", "", 1, 71, 155, 0);
    zu_winbox_windowcreateblackboxressource(w, "Heightceilingbox", "", 79, 5, 32, 32, 0);
    zu_winbox_windowcreateblackboxressource(w, "Groundceilingbox", "", 117, 5, 32, 32, 0);
    zu_winbox_windowcreatebuttonressource(w, "Height ceiling", "Height ceiling", nullptr, 87, 42, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Ground ceiling", "Ground ceiling", nullptr, 87, 55, 0, 0, 0);
    zu_winbox_windowcreatecheckboxressource(w, "World", "World", 2, 75, ZU_GROUNDGENERATOR_WORLD, 0, &g.flag, 0);
}

} // namespace

void zu_groundgenerator_launch(void)
{
    tgroundgenerator &g = ptr_tgroundgenerator;
    const tslot slots[4] = {
        {"Height bitmap", "Heightbox", "Select height bitmap", &g.bitmapheight, zu_groundgenerator_setbitmapheight},
        {"Ground bitmap", "Groundbox", "Select ground bitmap", &g.bitmapground, zu_groundgenerator_setbitmapground},
        {"Height ceiling", "Heightceilingbox", "Select height ceiling bitmap", &g.bitmapheightceiling,
         zu_groundgenerator_setbitmapheightceiling},
        {"Ground ceiling", "Groundceilingbox", "Select ground ceiling bitmap", &g.bitmapgroundceiling,
         zu_groundgenerator_setbitmapgroundceiling},
    };
    zu_tbitmap *client = zu_winbox_windowcreatebitmap("Ground generator", 156, 104, nullptr, zu_winbox_getcolor1(),
                                                      zu_winbox_getcolor2(), zu_winbox_getcolor3());
    zu_twbwindow *w = zu_winbox_windowcreate("Ground generator", client, nullptr, 0, -1, -1);
    if (w == nullptr) {
        zu_bitmap_free(client);
        zu_groundgenerator_free();
        return;
    }
    buildcontrols(w);
    for (;;) {
        zu_keyboard_inkey();
        for (const tslot &s : slots)
            if (zu_winbox_windowtestressource(w, s.button)) choose(s);
        for (const tslot &s : slots)
            if (zu_winbox_windowtestressource(w, s.box)) edit(s);
        if (zu_winbox_windowtestressource(w, "Generate")) generate();
        if (zu_winbox_windowtestressource(w, "Load")) {
            tstr path = "";
            zu_winbox_fileselect("Load ground generator", "gnd", path, -1, -1);
            if (path[0] != 0) zu_groundgenerator_load(path);
        }
        if (zu_winbox_windowtestressource(w, "Save")) {
            tstr path = "";
            zu_winbox_fileselect("Save ground generator", "gnd", path, -1, -1);
            if (path[0] != 0) zu_groundgenerator_save(path);
        }
        zu_winbox_windowdisplay(w);
        for (const tslot &s : slots)
            preview(w, s);
        int x = -1, y = -1;
        if (zu_winbox_windowtest(w, &x, &y) == -1) break;
    }
    zu_winbox_windowkill(w);
    zu_groundgenerator_free();
}
