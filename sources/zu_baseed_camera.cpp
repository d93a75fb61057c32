// Velkoran Zu base editor: the two flying tools of the scene tools list.
// Recording flies the editor camera through the scene and resamples the
// flight into camera keys 8 ms apart; rendering plays the animation at a
// fixed step and writes each software-rendered frame to a numbered picture.
#include "zu_baseed.h"

#include "zu_bitmap.h"
#include "zu_dsp.h"
#include "zu_eng3d.h"
#include "zu_keyboard.h"
#include "zu_mouse.h"
#include "zu_scn3d.h"
#include "zu_screen.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include <cstring>
#include <vector>

namespace {

constexpr int escape = 27;

// The recorded flight: one sample per drawn frame. The arrays grow to
// 2n + 1 samples whenever they are full, so a long flight reallocates
// rarely.
struct tsamples {
    std::vector<int32_t> stamp;
    std::vector<float> pos[3];
    std::vector<int32_t> ang[3];
    // Mirrors what has been reserved, not how many samples are stored; those are counted by the
    // vectors' own sizes.
    size_t capacity = 0;

    // n is the count once the coming sample is in, so call this before add. From empty, n = 1
    // reserves 3, n = 3 reserves 7 and n = 7 reserves 15.
    void grow(size_t n)
    {
        if (n < capacity) return;
        capacity = 2 * n + 1;
        stamp.reserve(capacity);
        for (int a = 0; a < 3; a++) {
            pos[a].reserve(capacity);
            ang[a].reserve(capacity);
        }
    }
    // Reads the shared editor camera, so it must follow the frame's move. All arrays get one entry
    // per call, which keeps one index valid across them.
    void add(int32_t time)
    {
        stamp.push_back(time);
        for (int a = 0; a < 3; a++) {
            pos[a].push_back(ptr_tbaseed.camerapos[a]);
            ang[a].push_back(ptr_tbaseed.cameraang[a]);
        }
    }
};

// t is the frame's length in milliseconds: 20 gives 50. Zero or less shows 0 instead of dividing
// by it.
void fpstext(char *text, int t)
{
    tstr number = "";
    zu_str_floattodec(number, t > 0 ? 1000.0f / (float)t : 0.0f);
    zu_str_copy(text, "Fps: ");
    zu_str_append(text, number);
}

} // namespace

// Moves the shared editor camera by one frame of t milliseconds and hands back the last key, on
// which both loops below test for Escape. The scene may be null; the camera then moves without
// being passed on.
int zu_baseed_recordflightframe(zu_tscn3d *scene, tbaseedflight *flight, int t)
{
    // Read first, so that an Escape left as last key by an earlier loop does not end this one on
    // its first frame.
    zu_keyboard_inkey();
    int key = zu_keyboard_getlastkey();
    flight->yaw -= zu_mouse_getdeltax();
    flight->pitch -= zu_mouse_getdeltay();
    float *p = ptr_tbaseed.camerapos;
    int32_t *a = ptr_tbaseed.cameraang;
    float s = ptr_tbaseed.cameraspeed;
    // At 16 ms a frame covers exactly the camera speed; t = 32 with speed 2 gives 4 units.
    float step = (float)t * s / 16.0f;
    // Along the view direction (sin ay cos ax, -sin ax, -cos ay cos ax), so
    // that the left button flies where the camera looks whatever its yaw.
    float dx = step * zu_eng3d_getfsin(a[1]) * zu_eng3d_getfcos(a[0]);
    float dy = -step * zu_eng3d_getfsin(a[0]);
    float dz = -step * zu_eng3d_getfcos(a[1]) * zu_eng3d_getfcos(a[0]);
    if (zu_mouse_getleftbutton() != 0) {
        p[0] += dx, p[1] += dy, p[2] += dz;
    } else if (zu_mouse_getrightbutton() != 0) {
        p[0] -= dx, p[1] -= dy, p[2] -= dz;
    }
    // The added 1 lets a speed of 0 grow again. Both keys work from s, read before step was
    // computed, so a change is felt from the next frame on.
    if (key == '+') ptr_tbaseed.cameraspeed = 2.0f * s + 1.0f;
    if (key == '-') ptr_tbaseed.cameraspeed = s - s * 0.5f;
    flight->pitch = zu_baseed_decayturn(flight->pitch);
    flight->yaw = zu_baseed_decayturn(flight->yaw);
    // The product is widened to 64 bits before the shift so that a large turn times a long frame
    // cannot overflow. A pitch of 100 over 20 ms adds 2000 >> 4 = 125.
    a[0] += (int32_t)(((int64_t)flight->pitch * t) >> 4);
    a[1] += (int32_t)(((int64_t)flight->yaw * t) >> 4);
    if (scene != nullptr) zu_scn3d_setcamera(scene, p[0], p[1], p[2], a[0], a[1], a[2]);
    return key;
}

// Stamps count 8 ms steps and must not decrease. The last one sets the length: steps 0 to count -
// 1 each get a key, with positions from a spline and angles blended between neighbouring samples.
// Returns the number of keys, or 0 when there is no scene, no sample or less than one step of
// flight.
int zu_baseed_recordtokeys(zu_tscn3d *scene, int n, const int32_t *stamp, const float *const pos[3],
                           const int32_t *const ang[3])
{
    if (scene == nullptr || n < 1) return 0;
    int count = stamp[n - 1];
    if (count < 1) return 0;
    std::vector<float> spline[3];
    for (int a = 0; a < 3; a++) {
        spline[a].assign((size_t)count, 0.0f);
        zu_eng3d_getspline(n, stamp, pos[a], count, spline[a].data());
    }
    int m = 0;
    for (int j = 0; j < count; j++) {
        // Stands for the steps before the first stamp, which need not be 0, and once no later
        // sample is left to blend towards.
        int32_t key[3] = {ang[0][m], ang[1][m], ang[2][m]};
        if (j >= stamp[m] && m + 1 < n) {
            int32_t span = stamp[m + 1] - stamp[m];
            if (span > 0) {
                // With stamps 2 and 6 and angles 0 and 100, step 3 gives f = 0.25 and an angle of
                // 25.
                float f = (float)(j - stamp[m]) / (float)span;
                for (int a = 0; a < 3; a++) {
                    // Copies, because the next call takes their addresses while the recorded
                    // angles are read-only.
                    int32_t from = ang[a][m], to = ang[a][m + 1];
                    zu_eng3d_prepinterpolang(&from, &to);
                    key[a] = (int32_t)((float)to * f + (float)from * (1.0f - f));
                }
            } else {
                // Two frames inside one 8 ms step: the later one stands.
                for (int a = 0; a < 3; a++)
                    key[a] = ang[a][m + 1];
            }
            // Moved on only after the key is made: with stamps 2 and 6, step 6 still blends from
            // the first sample, and f = 1 yields the second one's angle.
            if (stamp[m + 1] <= j) m++;
        }
        zu_scn3d_insertcameraanimangle(scene, j, spline[0][j], spline[1][j], spline[2][j], key[0], key[1], key[2]);
    }
    return count;
}

int zu_baseed_scn3drecordcamera(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    // The old camera animation goes before the flight starts, so a flight too short to give keys
    // does not bring it back.
    zu_scn3d_freecameraanim(scene);
    tsamples samples;
    zu_velkoran_installeng3d(64);
    zu_scn3d_install(scene);
    tbaseedflight flight;
    size_t n = 0;
    int elapsed = 0, t = 0;
    tstr text = "";
    for (;;) {
        t = zu_sys_gettimer();
        n++;
        // Summed in milliseconds and shifted only when stored, so remainders carry over: 5 ms
        // frames get stamps 0, 1, 1, 2, where shifting each t alone would give 0 throughout.
        elapsed += t;
        samples.grow(n);
        int key = zu_baseed_recordflightframe(scene, &flight, t);
        zu_eng3d_begin3d();
        zu_scn3d_display(scene);
        zu_eng3d_end3d();
        samples.add(elapsed >> 3);
        fpstext(text, t);
        zu_winbox_printfont(text, 2, 2, 0, zu_winbox_getcolor4());
        zu_eng3d_flush();
        zu_eng3d_clearscreen();
        // Tested at the bottom, so the Escape frame is recorded too and there is at least one
        // sample.
        if (key == escape) break;
    }
    zu_scn3d_uninstall(scene);
    zu_eng3d_uninstall();
    zu_winbox_printconsol(text);
    // Taken only after the loop, since adding samples can move the arrays.
    const float *pos[3] = {samples.pos[0].data(), samples.pos[1].data(), samples.pos[2].data()};
    const int32_t *ang[3] = {samples.ang[0].data(), samples.ang[1].data(), samples.ang[2].data()};
    zu_baseed_recordtokeys(scene, (int)samples.stamp.size(), samples.stamp.data(), pos, ang);
    zu_scn3d_purgematerial3d(scene);
    zu_scn3d_check(scene);
    return 0;
}

// Pads to four digits: base "shot" with frame 7 gives "shot0007.vkp". out needs room for the base
// plus at least eight characters and the terminator.
void zu_baseed_renderfilename(char *out, const char *base, int frame)
{
    tstr number = "";
    zu_str_copy(out, base);
    if (frame < 10)
        zu_str_append(out, "000");
    else if (frame < 100)
        zu_str_append(out, "00");
    else if (frame < 1000)
        zu_str_append(out, "0");
    zu_str_inttodec(number, frame);
    zu_str_append(out, number);
    zu_str_append(out, ".vkp");
}

int zu_baseed_scn3drender(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    tstr path = "";
    zu_winbox_fileselect("Select target render", "vkp", path, -1, -1);
    if (path[0] == 0) return 0;
    // A target made of a name, four digits and ".vkp" gives that name.
    tstr base = "";
    int length = (int)strlen(path);
    // "shot0012.vkp" has 12 characters and keeps the first 4, "shot". The digits in the chosen
    // name are dropped; numbering follows the start frame.
    if (length > 8) zu_str_middle(base, path, 0, length - 8);
    int32_t start = 0, fps = 10;
    zu_winbox_modify("Start frame", &start, 1, 9999, -1, -1);
    zu_winbox_modify("Frames per second", &fps, 1, 100, -1, -1);
    zu_tbitmap *picture = zu_bitmap_create(base, zu_screen_getsizex(), zu_screen_getsizey(), 16);
    if (picture == nullptr) return 0;
    zu_velkoran_installeng3d(0);
    zu_scn3d_install(scene);
    zu_eng3d_clearscreen();
    tbaseedflight flight;
    // Numbers the files only. The animation's position comes from k, which begins at 0 whatever
    // the start frame is.
    int frame = start;
    for (int k = 0;; k++) {
        int key = zu_baseed_recordflightframe(scene, &flight, fps);
        zu_scn3d_setcount(scene, k * fps);
        zu_eng3d_begin3d();
        zu_scn3d_display(scene);
        zu_eng3d_end3d();
        zu_bitmap_crunch(picture, 0);
        const void *screen = zu_screen_getbuffer();
        int bytes = zu_bitmap_getsize(picture);
        // Two bytes a pixel, matching the 16-bit picture created above.
        int screenbytes = zu_screen_getsizex() * zu_screen_getsizey() * 2;
        // The smaller size bounds the copy, so it neither reads beyond the screen nor writes
        // beyond the picture. It has to come before the flush and clear below.
        if (screen != nullptr) zu_dsp_move(screen, zu_bitmap_getpicture(picture), bytes < screenbytes ? bytes : screenbytes);
        zu_bitmap_crunch(picture, 1);
        tstr name = "";
        zu_baseed_renderfilename(name, base, frame);
        zu_bitmap_save(picture, name);
        zu_eng3d_flush();
        zu_eng3d_clearscreen();
        frame++;
        // Checked after saving, so the Escape frame is written as well. 9999 is the last number
        // that fits the four digits; the end of the animation does not stop the loop.
        if (frame > 9999 || key == escape) break;
    }
    zu_scn3d_uninstall(scene);
    zu_eng3d_uninstall();
    zu_bitmap_free(picture);
    return 0;
}
