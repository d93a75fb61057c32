// Velkoran Zu base editor: what the object property windows share (the
// index chosen from a list, the window, the shared buttons on a position
// or a field), the mouse drag along one axis while the camera flies, and
// the "View" menu's Move, Rotate and Pan camera loops.
#include "zu_baseed.h"

#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_field.h"
#include "zu_keyboard.h"
#include "zu_mouse.h"
#include "zu_sound.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

namespace {

constexpr int ESCAPE = 27;
// Find floor looks this far down, a cursor cast this far ahead.
constexpr float FLOORDEPTH = 32768.0f;
constexpr float CASTREACH = 32767.0f;

// The view direction of angles (ax, ay).
void viewdirection(int ax, int ay, float *f)
{
    f[0] = zu_eng3d_getfsin(ay) * zu_eng3d_getfcos(ax);
    f[1] = -zu_eng3d_getfsin(ax);
    f[2] = -zu_eng3d_getfcos(ay) * zu_eng3d_getfcos(ax);
}

// The 3D view around a loop: the engine, the sound and the base (or the
// edited world or scene) shown from the editor camera.
void enterview(zu_tbase *base)
{
    zu_velkoran_installeng3d(0);
    zu_sound_init();
    zu_baseed_installdisplay(base);
}

void leaveview(zu_tbase *base)
{
    zu_baseed_uninstalldisplay(base);
    zu_sound_reset();
    zu_eng3d_uninstall();
}

// One frame from the editor camera, written to the base's camera first.
void frame(zu_tbase *base)
{
    zu_baseed_updatecamera(base);
    zu_baseed_display(base);
    zu_eng3d_flush();
    zu_eng3d_clearscreen();
}

bool emptyfield(zu_tfield *field)
{
    if (zu_field_getnbkey(field) != 0 || zu_field_getgrapheditor(field) != nullptr) return false;
    zu_twbtexteditor *text = zu_field_gettexteditor(field);
    if (text == nullptr) return true;
    const int lines = zu_winbox_texteditorgetnbline(text);
    if (lines > 1) return false;
    if (lines == 0) return true;
    char *line = nullptr;
    zu_winbox_texteditorgetline(text, &line, nullptr, nullptr, 0);
    return line == nullptr || line[0] == 0;
}

} // namespace

// ---- Choosing the object --------------------------------------------------

int zu_baseed_selectindex(const char *title, int count, zu_tbaseedname name, void *user, int index)
{
    if (index == -1) {
        tstr text;
        for (int i = 0; i < count; i++) {
            text[0] = 0;
            name(user, i, text);
            zu_winbox_addselect(i, text, 0);
        }
        index = zu_winbox_select(title, nullptr, nullptr, -1, -1, 1);
    }
    return index >= 0 && index < count ? index : -1;
}

int zu_baseed_selectother(const char *title, int count, zu_tbaseedname name, void *user, int self)
{
    const int chosen = zu_baseed_selectindex(title, count, name, user, -1);
    return chosen == self ? -1 : chosen;
}

// ---- The window ---------------------------------------------------------------

zu_twbwindow *zu_baseed_windowopen(const char *title, int w, int h)
{
    zu_tbitmap *client = zu_winbox_windowcreatebitmap(title, w, h, nullptr, zu_winbox_getcolor1(),
                                                      zu_winbox_getcolor2(), zu_winbox_getcolor3());
    if (client == nullptr) return nullptr;
    zu_twbwindow *window = zu_winbox_windowcreate(title, client, nullptr, 0, -1, -1);
    if (window == nullptr) zu_bitmap_free(client);
    return window;
}

void zu_baseed_axisboxes(zu_twbwindow *w, int x, int y0, int32_t *mask)
{
    zu_winbox_windowcreatecheckboxressource(w, "Move x", "Move x", x, y0, 1, 0, mask, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Move y", "Move y", x, y0 + 12, 2, 0, mask, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Move z", "Move z", x, y0 + 24, 4, 0, mask, 0);
}

void zu_baseed_edited(zu_twbwindow *w)
{
    // The background goes back under the window first: saved again after a
    // redraw that does not reach the window's area, the screen would keep
    // the window's picture once it closes.
    if (w != nullptr) zu_winbox_windowarea(w, 0);
    zu_velkoran_display(1);
    if (w != nullptr) zu_winbox_windowrefresh(w);
}

// ---- The drag -------------------------------------------------------------------

int zu_baseed_dragstartaxis(int mask)
{
    if ((mask & 7) == 0) return 6;
    if (mask & 1) return 0;
    if (mask & 2) return 2;
    return 4;
}

int zu_baseed_dragaxiskey(int state, int key, int mask)
{
    if ((key == 'X' || key == 'x') && (mask & 1)) return 0;
    if ((key == 'Y' || key == 'y') && (mask & 2)) return 2;
    if ((key == 'Z' || key == 'z') && (mask & 4)) return 4;
    return state;
}

int zu_baseed_dragnextaxis(int state, int mask)
{
    const bool x = (mask & 1) != 0, y = (mask & 2) != 0, z = (mask & 4) != 0;
    switch (state) {
    case 1: return y ? 2 : z ? 4 : x ? 0 : 6;
    // y keeps itself when it is the only box, as x and z do: a lone axis
    // would otherwise be lost after its first drag.
    case 3: return z ? 4 : x ? 0 : y ? 2 : 6;
    case 5:
    case 7: return x ? 0 : y ? 2 : z ? 4 : 6;
    default: return state;
    }
}

void zu_baseed_speedkey(int key)
{
    float &s = ptr_tbaseed.cameraspeed;
    if (key == '+') s = 2.0f * s + 1.0f;
    if (key == '-') s = s + s * -0.5f;
}

void zu_baseed_dragaddfloat(void *user, int axis, int delta)
{
    static_cast<float *>(user)[axis] += (float)delta;
}

void zu_baseed_dragaddint(void *user, int axis, int delta) { static_cast<int32_t *>(user)[axis] += delta; }

void zu_baseed_drag(tbaseeddrag *d)
{
    if (d == nullptr) return;
    zu_velkoran_display(1);
    // A read here drops an Escape left as last key by an earlier loop.
    if (!d->nokeyread) zu_keyboard_inkey();
    enterview(d->base);
    const int mask = d->axismask;
    int state = zu_baseed_dragstartaxis(mask);
    int yaw = 0, pitch = 0;
    while (zu_keyboard_getlastkey() != ESCAPE) {
        const int key = zu_keyboard_inkey();
        state = zu_baseed_dragaxiskey(state, key, mask);
        const float s = ptr_tbaseed.cameraspeed, t = (float)zu_sys_gettimer();
        const int dx = zu_mouse_getdeltax(), dy = zu_mouse_getdeltay(), dz = zu_mouse_getdeltaz();
        if (zu_mouse_getmiddlebutton() != 0) {
            if ((state & 1) == 0) state++;
            // Only the horizontal motion moves the value, whatever the axis.
            if (state != 7 && dx != 0 && d->add != nullptr) d->add(d->user, state >> 1, dx);
        } else {
            if (!d->pitchonly) yaw += dx;
            pitch += dy;
            if (zu_mouse_getleftbutton() != 0)
                zu_baseed_flystep(0.0f, 0.0f, -s * t / 16.0f);
            else if (zu_mouse_getrightbutton() != 0)
                zu_baseed_flystep(0.0f, 0.0f, s * t / 16.0f);
            else if (state & 1)
                state = zu_baseed_dragnextaxis(state, mask);
        }
        if (dz != 0) zu_baseed_flystep(0.0f, 0.0f, -(float)dz * s * t / 16.0f);
        zu_baseed_speedkey(key);
        pitch = zu_baseed_decayturn(pitch);
        yaw = zu_baseed_decayturn(yaw);
        ptr_tbaseed.cameraang[0] -= pitch;
        ptr_tbaseed.cameraang[1] -= yaw;
        frame(d->base);
    }
    leaveview(d->base);
    if (!d->keepclick) {
        if (d->clickx != nullptr) *d->clickx = -1;
        if (d->clicky != nullptr) *d->clicky = -1;
    }
    zu_baseed_edited(d->window);
}

// ---- Shared buttons -----------------------------------------------------------

void zu_baseed_gotocamera(zu_tbase *base, int angles, float *pos)
{
    if (base == nullptr) return;
    float *c = ptr_tbaseed.camerapos;
    zu_base_getcamerapos(base, &c[0], &c[1], &c[2]);
    if (angles) {
        int a[3] = {0, 0, 0};
        zu_base_getcameraang(base, &a[0], &a[1], &a[2]);
        for (int i = 0; i < 3; i++)
            ptr_tbaseed.cameraang[i] = a[i];
    }
    if (pos != nullptr)
        for (int i = 0; i < 3; i++)
            pos[i] = c[i];
}

void zu_baseed_locate(zu_tbase *base, const float *pos)
{
    if (base == nullptr || pos == nullptr) return;
    for (int i = 0; i < 3; i++)
        ptr_tbaseed.camerapos[i] = pos[i];
    zu_base_setcamerapos(base, pos[0], pos[1], pos[2]);
}

int zu_baseed_findfloor(zu_tbase *base, const float *pos, float *y)
{
    zu_tworld3d *world = base != nullptr ? zu_base_getworld3d(base) : nullptr;
    if (world == nullptr || pos == nullptr) return 0;
    float hit[3] = {pos[0], pos[1] + FLOORDEPTH, pos[2]}, n[3];
    if (zu_world3d_testcol3dcylinder(world, 0, pos[0], pos[1], pos[2], 1.0f, &hit[0], &hit[1], &hit[2], &n[0], &n[1],
                                     &n[2]) == 0)
        return 0;
    if (y != nullptr) *y = hit[1];
    return 1;
}

int zu_baseed_cursorcast(zu_tbase *base, float *pos)
{
    if (base == nullptr || pos == nullptr) return 0;
    if (ptr_tbaseed.cursormode == 1) {
        for (int i = 0; i < 3; i++)
            pos[i] = ptr_tbaseed.cursorpos[i];
        return 1;
    }
    zu_tworld3d *world = zu_base_getworld3d(base);
    if (world == nullptr) return 0;
    const float *c = ptr_tbaseed.camerapos;
    float f[3], n[3];
    viewdirection(ptr_tbaseed.cameraang[0], ptr_tbaseed.cameraang[1], f);
    float hit[3] = {c[0] + CASTREACH * f[0], c[1] + CASTREACH * f[1], c[2] + CASTREACH * f[2]};
    if (zu_world3d_testcol3dcylinder(world, 0, c[0], c[1], c[2], 1.0f, &hit[0], &hit[1], &hit[2], &n[0], &n[1],
                                     &n[2]) == 0)
        return 0;
    for (int i = 0; i < 3; i++)
        pos[i] = hit[i];
    return 1;
}

zu_tfield *zu_baseed_editfield(zu_tfield *field, const char *title, int dropempty)
{
    zu_twinboxtreeselect *outline = zu_winbox_texteditorcreatetreeselect(nullptr);
    zu_tfield *edited = zu_winbox_field(field != nullptr ? field : zu_field_new(), title, outline, -1, -1);
    if (outline != nullptr) zu_winbox_closetreeselect(outline);
    if (dropempty && edited != nullptr && emptyfield(edited)) {
        zu_field_free(edited);
        return nullptr;
    }
    return edited;
}

zu_tfield *zu_baseed_replacefield(zu_tfield *own, zu_tfield *source)
{
    if (own == source) return own;
    zu_tfield *copy = zu_field_copy(source);
    if (own != nullptr) zu_field_free(own);
    return copy;
}

// ---- View loops -------------------------------------------------------------------

void zu_baseed_move(zu_tbase *base)
{
    enterview(base);
    zu_baseed_aquirecamera(base);
    zu_keyboard_inkey();
    tbaseedflight flight;
    while (zu_keyboard_getlastkey() != ESCAPE) {
        // The walk-through's frame: turn and fly, middle button slides;
        // its collision toggle has no use here.
        zu_baseed_flightframe(&flight, zu_sys_gettimer(), 0, 1);
        frame(base);
    }
    leaveview(base);
}

void zu_baseed_pan(zu_tbase *base)
{
    enterview(base);
    zu_baseed_aquirecamera(base);
    // An Escape left as last key by an earlier loop would end this one
    // before its first frame.
    zu_keyboard_inkey();
    int yaw = 0, pitch = 0;
    while (zu_keyboard_getlastkey() != ESCAPE) {
        const int key = zu_keyboard_inkey();
        const int t = zu_sys_gettimer();
        const float s = ptr_tbaseed.cameraspeed, ft = (float)t;
        const int dx = zu_mouse_getdeltax(), dy = zu_mouse_getdeltay(), dz = zu_mouse_getdeltaz();
        const bool left = zu_mouse_getleftbutton() != 0, right = !left && zu_mouse_getrightbutton() != 0;
        if (left || right) {
            yaw -= dx;
            pitch -= dy;
            zu_baseed_flystep(0.0f, 0.0f, (left ? -s : s) * ft / 16.0f);
        } else {
            if (dx != 0) zu_baseed_flystep(s * (float)dx * ft / 64.0f, 0.0f, 0.0f);
            if (dy != 0) zu_baseed_flystep(0.0f, -s * (float)dy * ft / 64.0f, 0.0f);
        }
        if (dz != 0) zu_baseed_flystep(0.0f, 0.0f, -(float)dz * s * ft / 16.0f);
        zu_baseed_speedkey(key);
        pitch = zu_baseed_decayturn(pitch);
        yaw = zu_baseed_decayturn(yaw);
        ptr_tbaseed.cameraang[0] += (int)(((int64_t)pitch * t) >> 6);
        ptr_tbaseed.cameraang[1] += (int)(((int64_t)yaw * t) >> 6);
        frame(base);
    }
    leaveview(base);
}

void zu_baseed_rotate(zu_tbase *base)
{
    enterview(base);
    zu_baseed_aquirecamera(base);
    zu_keyboard_inkey(); // as in Pan view
    float *p = ptr_tbaseed.camerapos;
    int32_t *a = ptr_tbaseed.cameraang;
    // The pivot stays where the camera looked at the start; the speed from
    // now on only changes the zoom rate.
    float distance = 16.0f * ptr_tbaseed.cameraspeed, f[3];
    viewdirection(a[0], a[1], f);
    const float pivot[3] = {p[0] + distance * f[0], p[1] + distance * f[1], p[2] + distance * f[2]};
    int yaw = 0, pitch = 0;
    while (zu_keyboard_getlastkey() != ESCAPE) {
        const int key = zu_keyboard_inkey();
        const int t = zu_sys_gettimer();
        const int dx = zu_mouse_getdeltax(), dy = zu_mouse_getdeltay();
        const float zoom = ptr_tbaseed.cameraspeed * (float)t / 16.0f;
        if (zu_mouse_getleftbutton() != 0)
            distance -= zoom;
        else if (zu_mouse_getrightbutton() != 0)
            distance += zoom;
        zu_baseed_speedkey(key);
        yaw = zu_baseed_decayturn(yaw - dx);
        pitch = zu_baseed_decayturn(pitch - dy);
        a[0] += (int)(((int64_t)pitch * t) >> 4);
        a[1] += (int)(((int64_t)yaw * t) >> 4);
        viewdirection(a[0], a[1], f);
        for (int i = 0; i < 3; i++)
            p[i] = pivot[i] - distance * f[i];
        frame(base);
    }
    leaveview(base);
}
