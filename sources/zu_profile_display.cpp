// Velkoran Zu frame profiler: its displays, on the screen, in the 3D view
// and in a 3D font. They sit above the pictures and the 3D pipeline; the
// counting below them is the runtime's.
#include "zu_profile.h"

#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_font.h"
#include "zu_render.h"
#include "zu_screen.h"
#include "zu_winbox.h"

namespace {

// Gives null for a missing array or an index outside the elements, so callers can read a slot that
// was never inserted as 0.
tprofileelement *element(int index)
{
    if (ptr_tprofile.element == nullptr || index < 0 || index >= ptr_tprofile.nbelement) return nullptr;
    return &ptr_tprofile.element[index];
}

// The whole against which both 2D and 3D timing bars are scaled; 0 makes the displays skip those
// bars.
int shownspan()
{
    tprofileelement *e = element(ZU_PROFILE_FASTTIMER);
    return e == nullptr ? 0 : e->shownvalue;
}

// Width of a bar: part of whole over a full width, in 64-bit so that long
// spans do not wrap.
int barwidth(int part, int full, int whole)
{
    if (whole == 0) return 0;
    // Not clamped: a part of 10 in a whole of 40 over 640 gives 160, but a part above the whole
    // gives more than the full width.
    return (int)((int64_t)part * full / whole);
}

void drawbar(int x, int y, int width, int alpha, int red, int green, int blue)
{
    zu_screen_drawbox(x, y, width, 10, alpha, red, green, blue, 10, 255, 255, 255, 255);
}

// The full width stands for 40 until the timer passes it, then for the timer itself. With full =
// 640, t = 20 draws 320 yellow; t = 80 draws 640 yellow with 320 red over its left half.
void drawframebar(int x, int y, int full, int alpha)
{
    tprofileelement *timer = element(ZU_PROFILE_TIMER);
    int t = timer == nullptr ? 0 : timer->shownvalue;
    if (t <= 40) {
        drawbar(x, y, barwidth(t, full, 40), alpha, 255, 255, 0);
    } else {
        drawbar(x, y, full, alpha, 255, 255, 0);
        drawbar(x, y, barwidth(40, full, t), alpha, 255, 0, 0);
    }
}

} // namespace

void zu_profile_display2d(void)
{
    if (!(ptr_tprofile.flags & 1)) return;
    // Taken after the enabled test, so the early return leaves no lock behind; the unlock below is
    // its pair.
    zu_profile_lock();
    int w = zu_screen_getsizex(), f = shownspan();
    for (int i = 0; i < ptr_tprofile.nbelement; i++) {
        int y = 2 + 12 * i;
        // 26 is this row's own y (2 + 12 * 2). Bars are drawn before the text so that the line
        // stays on top.
        if (i == ZU_PROFILE_FPS) drawframebar(0, 26, w, 128);
        const tprofileelement &e = ptr_tprofile.element[i];
        if (e.type == ZU_PROFILE_TIME && f != 0) drawbar(0, y, barwidth(e.shownvalue, w, f), 64, 0, 255, 0);
        tstr line;
        zu_profile_generatedisplaystring(i, line);
        zu_winbox_printfont(line, 2, y, 1, zu_winbox_getcolor4());
    }
    zu_profile_unlock();
}

void zu_profile_fastdisplay3d(void)
{
    if (!(ptr_tprofile.flags & 1)) return;
    zu_profile_lock();
    int x = zu_eng3d_getclippingxmin();
    // The clip edges are inclusive, hence the + 1: 0 to 639 is 640 wide.
    int w = zu_eng3d_getclippingxmax() - x + 1, f = shownspan();
    for (int i = 0; i < ptr_tprofile.nbelement; i++) {
        // Read again for each row, since zu_render_fastprint takes no position and the bar has to
        // follow the debug line cursor.
        int y = ptr_teng3d.debuglinecursor + zu_eng3d_getclippingymin() + 2;
        if (i == ZU_PROFILE_FPS) drawframebar(x, y, w, 128);
        const tprofileelement &e = ptr_tprofile.element[i];
        if (e.type == ZU_PROFILE_TIME && f != 0) drawbar(x, y, barwidth(e.shownvalue, w, f), 128, 0, 255, 0);
        tstr line;
        zu_profile_generatedisplaystring(i, line);
        zu_render_fastprint(line, 0xFFFF);
    }
    zu_profile_unlock();
}

void zu_profile_display3d(void)
{
    if (!(ptr_tprofile.flags & 1)) return;
    // Takes the first font of type 2 or 3, starting from font 0; without one nothing is drawn.
    zu_tfont *font = zu_font_getindexedfont(0);
    while (font != nullptr && zu_font_gettype(font) != 2 && zu_font_gettype(font) != 3)
        font = zu_font_getnextfont(font);
    if (font == nullptr) return;
    float h = zu_font_getscreensizey(font), z = zu_driver_getznearlimit();
    int f = shownspan();
    for (int i = 0; i < ptr_tprofile.nbelement; i++) {
        const tprofileelement &e = ptr_tprofile.element[i];
        tstr line;
        zu_profile_generatedisplaystring(i, line);
        // Sprites are placed by their centre and text by its top: with h = 16, row 1 prints at 16
        // and centres its bar at 23.5.
        float y = (float)i * h + (h - 1.0f) / 2.0f;
        zu_font_strprint(font, line, 0.0f, (float)i * h, 255, 255, 255, 255);
        if (e.type == ZU_PROFILE_TIME && f != 0) {
            // Bars here span 256 units instead of the screen width; x = w / 2 keeps their left
            // edge at 0.
            float w = (float)barwidth(e.shownvalue, 256, f);
            zu_render_shader(0, 0, 128, 0, 255, 0, 3);
            zu_render_sprite(w / 2.0f, y, z, w, h - 1.0f);
        }
        if (i == ZU_PROFILE_FPS) {
            tprofileelement *timer = element(ZU_PROFILE_TIMER);
            int t = timer == nullptr ? 0 : timer->shownvalue;
            if (t <= 40) {
                float w = (float)(t * 256 / 40);
                zu_render_shader(0, 0, 128, 255, 255, 0, 3);
                zu_render_sprite(w / 2.0f, y, z, w, h - 1.0f);
            } else {
                // 10240 is 40 * 256, so t = 80 gives a red part of 128. This branch has t above
                // 40, so the divisor is never 0.
                float w = (float)zu_idiv(10240, t);
                zu_render_shader(0, 0, 128, 255, 0, 0, 3);
                zu_render_sprite(w / 2.0f, y, z, w, h - 1.0f);
                zu_render_shader(0, 0, 128, 255, 255, 0, 3);
                zu_render_sprite(128.0f, y, z, 256.0f, h - 1.0f);
            }
        }
    }
}
