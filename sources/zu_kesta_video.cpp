// Velkoran Zu picture editor: the full-screen video player, the "Media
// viewer" dialog, the "Create video" dialog that turns a video, a numbered
// picture sequence or a sound into an engine video, and the console report
// of a video's properties.
#include "zu_kesta.h"

#include "zu_bitmap.h"
#include "zu_joystick.h"
#include "zu_keyboard.h"
#include "zu_mouse.h"
#include "zu_screen.h"
#include "zu_sound.h"
#include "zu_str.h"
#include "zu_videostream.h"
#include "zu_winbox.h"

#include <cstdio>

namespace {

// Plays, converts and describes videos through the zu_videostream calls. The two dialogs each
// place their window in ptr_tkesta.dialog, poll its controls by name through hit in an endless
// loop, and put the outer dialog back before killing their own. The controls write straight into
// local variables of the dialog's function, which therefore have to outlive the window. Playback
// from a dialog goes through waitreleased and then zu_kesta_viewvideo. Conversion goes through
// generate, which reads frames from one stream and writes them to another.
bool hit(zu_twbwindow *w, const char *name) { return zu_winbox_windowtestressource(w, name) != 0; }

// Waits until no key, joystick button or mouse button that could stop a
// player is held, so the click or key that started playback does not end
// it at once.
void waitreleased(void)
{
    for (;;) {
        zu_screen_flush();
        int c = zu_keyboard_inkey();
        // Space, escape and return are tested both as typed and as held, so a key still waiting to
        // be read counts as well as one that is down.
        bool held = c == 32 || c == 27 || c == 13 || zu_keyboard_getkey(27) || zu_keyboard_getkey(32) ||
                    zu_keyboard_getkey(13) || zu_joystick_getbutton(0, 0) || zu_joystick_getbutton(0, 1) ||
                    zu_mouse_getleftbutton() || zu_mouse_getrightbutton();
        if (!held) return;
    }
}

// A dialog window of the given client size in units, centred, no menu.
zu_twbwindow *dialog(const char *title, int sizex, int sizey)
{
    zu_tbitmap *client = zu_winbox_windowcreatebitmap(title, sizex, sizey, nullptr, zu_winbox_getcolor1(),
                                                      zu_winbox_getcolor2(), zu_winbox_getcolor3());
    if (client == nullptr) return nullptr;
    zu_twbwindow *w = zu_winbox_windowcreate(title, client, nullptr, 0, -1, -1);
    // The client picture passes to the window only when the window is made; on failure it is still
    // ours to free.
    if (w == nullptr) zu_bitmap_free(client);
    return w;
}

// Shows an engine picture file scaled to the screen until a click;
// nothing for a file that is not one.
void showpicture(const char *path)
{
    zu_tbitmap *b = zu_bitmap_load(path);
    if (b == nullptr) return;
    zu_bitmap_crunch(b, 0);
    // Stretched to the full screen in both directions, so the picture's own proportions are not
    // kept.
    zu_bitmap_changesize(b, zu_screen_getsizex(), zu_screen_getsizey());
    zu_screen_drawbitmap(0, 0, b, zu_bitmap_drawflat, 255, 255, 255, 255);
    // The picture has to be on the screen before this wait, and the bitmap is no longer needed
    // after it.
    zu_mouse_display();
    zu_bitmap_free(b);
}

// The "Create video" values.
struct tmaker {
    // The input fields of the dialog hold the addresses of these members, so edits arrive here
    // without any copying.
    int32_t crunch = 10;
    int32_t lost = 1;
    int32_t fps = 15;
    // The limit for one frame; the "Unlimited" button sets it to 0. The starting 26 is what
    // "CD-Rom 4x" gives at 15 frames per second: 400 / 15, cut to a whole number.
    int32_t kilobytes = 26;
    // If either one is 0, both sizes are taken from the source.
    int32_t sizex = 0, sizey = 0;
    // 0 keeps the sound rate of the source.
    int32_t frequency = 0;
    int32_t start = 0, end = 0;
    tstr input = "", output = "";
};

// The name is both the text on the button and the key by which the dialog loop finds it.
struct tpreset {
    const char *name;
    int kilobytespersecond;
};

const tpreset presets[] = {{"CD-Rom  1x", 100}, {"CD-Rom  2x", 200}, {"CD-Rom  4x", 400},
                           {"CD-Rom  6x", 600}, {"CD-Rom  8x", 800}, {"CD-Rom 12x", 1200}};

// The caller's tmaker must stay in place until the window is killed, as its members are bound to
// the fields by address.
zu_twbwindow *makerwindow(tmaker &m)
{
    zu_twbwindow *w = dialog("Create video", 204, 137);
    if (w == nullptr) return nullptr;
    zu_winbox_windowcreateintinputressource(w, "Crunch", "Crunch", 1, 2, 4, 0, 10, &m.crunch, 0);
    zu_winbox_windowcreateintinputressource(w, "Lost factor", "Lost factor", 1, 14, 4, 0, 100, &m.lost, 0);
    zu_winbox_windowcreateintinputressource(w, "Frame per second", "Frame per second", 1, 26, 4, 0, 999, &m.fps, 0);
    zu_winbox_windowcreateintinputressource(w, "Ko max per frame", "Ko max per frame", 1, 38, 4, 0, 9999, &m.kilobytes,
                                            0);
    zu_winbox_windowcreateintinputressource(w, "Size x", "Size x", 1, 50, 4, 0, 4096, &m.sizex, 0);
    zu_winbox_windowcreateintinputressource(w, "Size y", "Size y", 1, 62, 4, 0, 4096, &m.sizey, 0);
    zu_winbox_windowcreateintinputressource(w, "Sound frequency", "Sound frequency", 1, 75, 4, 0, 44100, &m.frequency,
                                            0);
    zu_winbox_windowcreateintinputressource(w, "Start frame", "Start frame", 1, 87, 6, 0, 2147483647, &m.start, 0);
    zu_winbox_windowcreateintinputressource(w, "End frame", "End frame", 1, 99, 6, 0, 2147483647, &m.end, 0);
    zu_winbox_windowcreatecharinputressource(w, "Inputentry", "", 0, 111, 24, m.input, 0);
    zu_winbox_windowcreatecharinputressource(w, "Outputentry", "", 0, 125, 24, m.output, 0);
    zu_winbox_windowcreatebuttonressource(w, "Input", "Input ", nullptr, 104, 111, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Output", "Output", nullptr, 104, 125, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Generate", "Generate", nullptr, 166, 2, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Abort", " Abort  ", nullptr, 166, 15, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "View", "  View  ", nullptr, 166, 28, 0, 0, 0);
    // The blank at the end is part of the control's name; the test in zu_kesta_createvideo has to
    // spell it the same way.
    zu_winbox_windowcreatebuttonressource(w, "Unlimited ", "Unlimited ", nullptr, 158, 47, 0, 0, 0);
    // The count has to match the presets table. The buttons stand 13 units apart, from 60 down to
    // 125.
    for (int i = 0; i < 6; i++)
        zu_winbox_windowcreatebuttonressource(w, presets[i].name, presets[i].name, nullptr, 158, 60 + 13 * i, 0, 0, 0);
    return w;
}

// Copies every frame of the input into a new engine video at the output
// path. False when the output cannot be opened: the dialog then ends.
bool generate(const tmaker &m)
{
    zu_tvideostream *source = zu_videostream_new();
    zu_videostream_setframepersecond(source, m.fps);
    // Mode 1 opens for reading, mode 0 further down for writing. An input that does not open still
    // returns true, which keeps the dialog up for another choice.
    if (zu_videostream_open(source, m.input, 1) != 1) {
        zu_videostream_free(source);
        return true;
    }
    // All settings of the target are made before it is opened.
    zu_tvideostream *target = zu_videostream_new();
    zu_videostream_setvideocrunch(target, m.crunch);
    zu_videostream_setsoundcrunch(target, 4);
    zu_videostream_setquantization(target, m.lost);
    // The field is in kilobytes and the stream takes bytes: 26 becomes 26624, and 0 stays 0.
    zu_videostream_setmaxsizeperframe(target, m.kilobytes * 1024);
    // A source with sound only has no picture; the target's size and frame rate are then left
    // unset.
    if (zu_tbitmap *picture = zu_videostream_getbitmap(source)) {
        zu_videostream_setframepersecond(target, m.fps);
        bool given = m.sizex != 0 && m.sizey != 0;
        zu_videostream_setsizex(target, given ? m.sizex : zu_bitmap_getsizex(picture));
        zu_videostream_setsizey(target, given ? m.sizey : zu_bitmap_getsizey(picture));
    }
    if (zu_tsound *sound = zu_videostream_getsound(source)) {
        zu_videostream_setsoundfrequency(target, m.frequency != 0 ? m.frequency : zu_sound_getfreq(sound));
        zu_videostream_setsoundstereo(target, zu_sound_getstereo(sound));
    }
    // The source is open at this point and has to be closed before it is freed. The target did not
    // open, so it is only freed.
    if (zu_videostream_open(target, m.output, 0) != 1) {
        zu_videostream_close(source);
        zu_videostream_free(source);
        zu_videostream_free(target);
        return false;
    }
    zu_twbwindow *progress = zu_winbox_installprogress(-1, -1);
    zu_winbox_progress(progress, "Crunching video...", 2, 0);
    int count = zu_videostream_getnbframe(source);
    for (int i = 0; i < count; i++) {
        // Progress runs from 0 to 256: frame 50 of 200 gives 64. The 64-bit product is needed for
        // long videos, since frame 8388608 times 256 no longer fits in 32 bits. With no frames the
        // loop is not entered, so there is no division by zero.
        zu_winbox_progress(progress, "Crunching video...", 2, (int)((int64_t)i * 256 / count));
        int frame = zu_videostream_read(source);
        // Sources start again at 0 after their last frame.
        if (frame < 0 || (i > 0 && frame <= 0)) break;
        // Picture and sound are asked for again after each read, and either may be absent.
        if (zu_tbitmap *picture = zu_videostream_getbitmap(source)) zu_videostream_setbitmap(target, picture);
        if (zu_tsound *sound = zu_videostream_getsound(source)) zu_videostream_setsound(target, sound);
        zu_videostream_write(target);
        // What is shown is the target's picture after the write, not the source's.
        if (zu_tbitmap *shown = zu_videostream_getbitmap(target))
            zu_screen_drawbitmap(0, 0, shown, zu_bitmap_drawflat, 255, 255, 255, 255);
        // Presenting the frame also reads the input, without which the
        // escape typed to stop the conversion would never arrive.
        zu_screen_flush();
        // Escape only ends the loop. The frames written so far are kept, as the same closing steps
        // follow.
        if (zu_keyboard_inkey() == 27) break;
    }
    zu_winbox_progress(progress, "Crunching video...", 2, 256);
    zu_winbox_uninstallprogress(progress);
    zu_videostream_close(source);
    zu_videostream_free(source);
    zu_videostream_close(target);
    zu_videostream_free(target);
    zu_winbox_printconsol("Press Ok to finish.");
    zu_winbox_consol(-1, -1);
    return true;
}

// The highest of the usual sound rates not above the value.
int snapfrequency(int value)
{
    // The order from high to low matters, since the first match wins. 30000 becomes 22050, and
    // 7999 becomes 0, which generate takes as the rate of the source.
    const int rates[] = {44100, 22050, 16000, 11025, 8000};
    for (int r : rates)
        if (value >= r) return r;
    return 0;
}

void printvalue(const char *label, int value)
{
    char line[64];
    snprintf(line, sizeof line, "%s%d", label, value);
    zu_winbox_printconsol(line);
}

} // namespace

int zu_kesta_viewvideo(const char *filename, const char *soundname, int, int, int flag)
{
    // Tested before the sound is started, so this early return has nothing to undo.
    if (filename == nullptr) return 0;
    zu_sound_init();
    zu_tvideostream *stream = zu_videostream_new();
    zu_videostream_open(stream, filename, 1);
    // The player looks for a sound file by the stream's name: the video's
    // own folder and bare name.
    tstr name, bare;
    zu_str_getfiledirectory(name, filename);
    zu_str_getfilename(bare, filename);
    // Joined only if the two parts and the closing zero fit the buffer; otherwise the name stays
    // the folder alone.
    if (zu_str_getsize(name) + zu_str_getsize(bare) < ZU_STRSIZE) zu_str_append(name, bare);
    zu_videostream_setname(stream, name);
    // The display flag is added whatever the caller passes.
    zu_tvideostreamplayer *player = zu_videostream_newplayer(stream, flag | zu_videostreamplayerflag_display);
    zu_videostream_setplayeraudiostream(player, soundname == nullptr ? "" : soundname);
    zu_videostream_runplayer(player);
    // The player was made on the stream, so it is freed first.
    zu_videostream_freeplayer(player);
    zu_videostream_close(stream);
    zu_videostream_free(stream);
    zu_sound_reset();
    return 0;
}

int zu_kesta_viewpict(void)
{
    tstr path = "";
    // Zoomed and Normal share flags, which is handed to the player as its flags. The two "View as"
    // boxes share kind, where 1 means video.
    int32_t flags = 0, kind = 0;
    zu_twbwindow *w = dialog("Media viewer", 204, 71);
    if (w == nullptr) return 0;
    zu_winbox_windowcreatecheckboxressource(w, "Zoomed", "Zoomed", 5, 15, 4, 0, &flags, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Normal", "Normal", 5, 5, 0, 0, &flags, 0);
    zu_winbox_windowcreatecharinputressource(w, "File", "File", 33, 38, 36, path, 0);
    zu_winbox_windowcreatebuttonressource(w, "Select", "Select", nullptr, 2, 37, 0, 0, 0);
    zu_winbox_windowcreatecheckboxressource(w, "View as picture", "View as picture", 125, 5, 0, 0, &kind, 0);
    zu_winbox_windowcreatecheckboxressource(w, "View as video", "View as video", 125, 15, 0, 1, &kind, 0);
    zu_winbox_windowcreategroupboxressource(w, "Groupbox1", "", 2, 2, 197, 21, 0);
    zu_winbox_windowcreatelineressource(w, "Line0", "", 2, 30, 202, 0);
    zu_winbox_windowcreatelineressource(w, "Line1", "", 2, 52, 202, 0);
    zu_winbox_windowcreatebuttonressource(w, "View", "View", nullptr, 2, 59, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Cancel", "Cancel", nullptr, 174, 59, 0, 0, 0);
    // The outer dialog is remembered so that this one can be opened from within another.
    zu_twbwindow *outer = ptr_tkesta.dialog;
    ptr_tkesta.dialog = w;
    for (;;) {
        if (hit(w, "Select"))
            zu_winbox_fileselect("Select bitmap file", "vid,vkp,vko,tga,iff,pcx,bmp,dds,*", path, -1, -1);
        // View does nothing until a file name is present.
        if (hit(w, "View") && path[0] != 0) {
            if (kind == 1) {
                // The View button may still be down here, and a held mouse button would stop the
                // player at once.
                waitreleased();
                zu_kesta_viewvideo(path, "", 0, 0, flags);
            } else
                showpicture(path);
        }
        if (hit(w, "Cancel")) break;
        zu_winbox_windowdisplay(w);
        int x = 0, y = 0;
        if (zu_winbox_windowtest(w, &x, &y) == -1) break;
    }
    // Put back before the kill, so ptr_tkesta.dialog never points to a dead window.
    ptr_tkesta.dialog = outer;
    zu_winbox_windowkill(w);
    return 0;
}

int zu_kesta_createvideo(void)
{
    // Declared before the window is made, because the fields are bound to its members.
    tmaker m;
    zu_twbwindow *w = makerwindow(m);
    if (w == nullptr) return 0;
    zu_twbwindow *outer = ptr_tkesta.dialog;
    ptr_tkesta.dialog = w;
    for (;;) {
        // The two frame fields are only kept in order.
        if (hit(w, "Start frame") && m.end < m.start) m.start = m.end;
        // The field just edited gives way: with start 50, typing 20 as the end gives 50, while
        // with end 20, typing 50 as the start gives 20.
        if (hit(w, "End frame") && m.end < m.start) m.end = m.start;
        if (hit(w, "Unlimited ")) {
            m.kilobytes = 0;
            // The value changed behind the field's back, so the window is drawn again to show it.
            zu_winbox_windowdisplay(w);
        }
        for (const tpreset &p : presets) {
            if (!hit(w, p.name)) continue;
            // Spreads the drive's rate over the frames of one second, cut to a whole number: 400
            // at 25 frames per second gives 16. A frame rate of 0 would divide by zero and gives 0
            // instead.
            m.kilobytes = m.fps > 0 ? p.kilobytespersecond / m.fps : 0;
            zu_winbox_windowdisplay(w);
        }
        if (hit(w, "Input"))
            zu_winbox_fileselect("Select input", "vid,avi,vkp,vko,txc,tga,bmp,dds,gif,iff,lbm,pcx,*", m.input, -1, -1);
        if (hit(w, "Output")) zu_winbox_fileselect("Select output", "vid,avi,vkp,vko,txc,tga,gif,*", m.output, -1, -1);
        // False means that the output could not be opened, and the dialog ends; a finished or
        // stopped conversion stays in it.
        if (hit(w, "Generate") && !generate(m)) break;
        if (hit(w, "Abort")) break;
        if (hit(w, "View")) {
            waitreleased();
            zu_kesta_viewvideo(m.output, "", 0, 0, zu_videostreamplayerflag_zoom);
        }
        // Runs when the field is used, so the number shown becomes one of the usual rates or 0.
        if (hit(w, "Sound frequency")) m.frequency = snapfrequency(m.frequency);
        zu_winbox_windowdisplay(w);
        int x = 0, y = 0;
        // Any result but 0 ends this dialog, while the media viewer ends only on -1.
        if (zu_winbox_windowtest(w, &x, &y) != 0) break;
    }
    ptr_tkesta.dialog = outer;
    zu_winbox_windowkill(w);
    return 0;
}

int zu_kesta_printvideoinfo(void)
{
    tstr path = "";
    zu_winbox_fileselect("Select video", "vid,avi,vkp,vko,tga,bmp,dds,gif,iff,lbm,pcx", path, -1, -1);
    // An empty path means that no file was chosen.
    if (path[0] == 0) return 0;
    zu_tvideostream *s = zu_videostream_new();
    if (zu_videostream_open(s, path, 1) != 1) {
        zu_videostream_free(s);
        return 0;
    }
    // Either may be null, for a source without picture or without sound; the lines below then
    // report 0.
    zu_tbitmap *picture = zu_videostream_getbitmap(s);
    zu_tsound *sound = zu_videostream_getsound(s);
    tstr line;
    zu_winbox_printconsol("");
    zu_winbox_printconsol("Video informations:");
    snprintf(line, sizeof line, "Name: %.500s", zu_videostream_getname(s));
    zu_winbox_printconsol(line);
    printvalue("Nbframe: ", zu_videostream_getnbframe(s));
    printvalue("Framepersecond: ", zu_videostream_getframepersecond(s));
    printvalue("Sizex: ", picture != nullptr ? zu_bitmap_getsizex(picture) : 0);
    printvalue("Sizey: ", picture != nullptr ? zu_bitmap_getsizey(picture) : 0);
    printvalue("Frequency: ", sound != nullptr ? zu_sound_getfreq(sound) : 0);
    printvalue("Stereo: ", sound != nullptr ? zu_sound_getstereo(sound) : 0);
    zu_videostream_close(s);
    zu_videostream_free(s);
    zu_winbox_consol(-1, -1);
    return 0;
}
