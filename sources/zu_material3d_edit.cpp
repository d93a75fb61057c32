// Velkoran Zu materials: the material property dialog, a small window that
// edits a material's animation and its four renderer switches and sends
// its texture to the picture editor.
#include "zu_material3d.h"

#include "zu_bitmap.h"
#include "zu_kesta.h"
#include "zu_winbox.h"

namespace {

// The dialog's working values, bound to its controls.
struct tedit {
    // One value shared by the four animation boxes: 0 none, 1 block, 2 scroll, 3 wave.
    int32_t animation;
    int32_t speed;
    int32_t sizex;
    int32_t sizey;
    // This and the next three hold 1 for on, as the getters return it, not the raw bits of the
    // flags word.
    int32_t mipmap;
    int32_t filtering;
    int32_t compression;
    int32_t dynamic;
};

void writeback(zu_tmaterial3d *m, const tedit &e)
{
    switch (e.animation) {
    case 0:
        zu_material3d_disableanimation(m);
        break;
    case 1:
        zu_material3d_setanimationtypeblock(m);
        break;
    case 2:
        zu_material3d_setanimationtypescroll(m);
        break;
    case 3:
        zu_material3d_setanimationtypewave(m);
        break;
    // Texture animation, type 4, has no box in the dialog. A material that has it keeps it unless
    // another box was chosen.
    default:
        break;
    }
    // The values go through the setters, which clamp them and turn the switches back into flags.
    zu_material3d_setanimationspeed(m, e.speed);
    zu_material3d_setanimationsize(m, e.sizex, e.sizey);
    zu_material3d_setmipmap(m, e.mipmap);
    zu_material3d_setfiltering(m, e.filtering);
    zu_material3d_setcompression(m, e.compression);
    zu_material3d_setdynamic(m, e.dynamic);
}

} // namespace

// Runs its own loop and returns only when the window is closed. Without an installed window system
// the material is left untouched.
void zu_material3d_edit(zu_tmaterial3d *material)
{
    zu_tmaterial3d *m = material;
    if (m == nullptr || !zu_winbox_isinstalled()) return;
    // The controls change this local copy, so the material keeps its old animation and switches
    // until the loop ends.
    tedit e = {};
    e.animation = m->animationtype;
    e.speed = zu_material3d_getanimationspeed(m);
    int sx = 0, sy = 0;
    zu_material3d_getanimationsize(m, &sx, &sy);
    e.sizex = sx;
    e.sizey = sy;
    e.mipmap = zu_material3d_getmipmap(m);
    e.filtering = zu_material3d_getfiltering(m);
    e.compression = zu_material3d_getcompression(m);
    e.dynamic = zu_material3d_isdynamic(m);
    zu_tbitmap *picture = zu_winbox_windowcreatebitmap("Material property", 200, 88, nullptr, zu_winbox_getcolor1(),
                                                       zu_winbox_getcolor2(), zu_winbox_getcolor3());
    zu_twbwindow *w = zu_winbox_windowcreate("Material property", picture, nullptr, 0, -1, -1);
    if (w == nullptr) {
        // No window was made to hold the background picture, so it is freed here.
        zu_bitmap_free(picture);
        return;
    }
    // The four animation boxes all write e.animation, each with its own value from 0 to 3. These
    // must match the cases in writeback().
    zu_winbox_windowcreatecheckboxressource(w, "No animation", "No animation", 2, 2, 0, 0, &e.animation, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Wave animation", "Wave animation", 97, 12, 0, 3, &e.animation, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Block animation", "Block animation", 97, 2, 0, 1, &e.animation, 0);
    // The limits here and for the block sizes are the same as the clamps in the setters, so a
    // value accepted by the control is stored unchanged.
    zu_winbox_windowcreateintinputressource(w, "Animation speed", "Animation speed", 2, 23, 5, 0, 65535, &e.speed, 0);
    zu_winbox_windowcreateintinputressource(w, "Block size x", "Block size x", 2, 35, 1, 0, 7, &e.sizex, 0);
    zu_winbox_windowcreateintinputressource(w, "Block size y", "Block size y", 97, 35, 1, 0, 7, &e.sizey, 0);
    zu_winbox_windowcreatelineressource(w, "Line 1", "", 2, 68, 198, 0);
    zu_winbox_windowcreatebuttonressource(w, "Edit texture", "Edit texture", nullptr, 2, 75, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Close", "Close", nullptr, 174, 75, 0, 0, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Mipmap", "Mipmap", 2, 47, 0, 1, &e.mipmap, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Dynamic", "Dynamic", 97, 47, 0, 1, &e.dynamic, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Scrolling animation", "Scrolling animation", 2, 12, 0, 2, &e.animation,
                                            0);
    zu_winbox_windowcreatecheckboxressource(w, "Compression", "Compression", 97, 57, 0, 1, &e.compression, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Filtering", "Filtering", 2, 57, 0, 1, &e.filtering, 0);
    for (;;) {
        zu_winbox_windowdisplay(w);
        // A new texture takes effect at once, not at the close. zu_material3d_setbitmap()
        // normalises what the editor returns and ignores null, which keeps the present picture.
        if (zu_winbox_windowtestressource(w, "Edit texture"))
            zu_material3d_setbitmap(m, zu_kesta_main(zu_material3d_getbitmap(m)));
        if (zu_winbox_windowtestressource(w, "Close")) break;
        int x = -1, y = -1;
        // A result of -1 ends the loop just as the Close button does. Both ways out lead to
        // writeback(), so there is no way to discard the edits.
        if (zu_winbox_windowtest(w, &x, &y) == -1) break;
    }
    writeback(m, e);
    // The controls were given the addresses of fields in e, so the window has to be gone before
    // this function returns.
    zu_winbox_windowkill(w);
}
