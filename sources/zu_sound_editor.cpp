// Velkoran Zu sounds: the sound editor, a modal toolkit window that shows a
// sound's waveform, plays it with a live oscilloscope, edits it, loads and
// saves it in every format, and plays a list of files in a row.
#include "zu_sound.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_file.h"
#include "zu_keyboard.h"
#include "zu_screen.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// State of one editor session. It owns sound, which New, Load and the playlist may swap for
// another. Volume, pitch and panning are handed to the driver at playback and never change the
// samples. The window is given info as the text of its Info field, so this struct must outlive the
// window.
struct teditor {
    zu_tsound *sound;
    zu_twbtexteditor *playlist; // made on first use
    int32_t volume = 255, pitch = 256, panning = 0;
    zu_twbwindow *w;
    zu_twinboxmenu *menu; // the window's
    tstr info;
};

// A short mono sound, used when the editor is opened without one, for New, and when a playlist
// file fails to load.
zu_tsound *newsound(void) { return zu_sound_create("Sound", 11050, 0, 500); }

void plain(zu_tsound *s)
{
    // Accepts null.
    if (s != nullptr && zu_sound_getcrunch(s) != 0) zu_sound_crunch(s, 0);
}

// "snd,wav" and the extension a hook handles.
void extensions(int save, char *list)
{
    tstr hooked;
    zu_sound_getextension(save, hooked);
    // list must be a whole tstr, since its size is taken as the limit. With an empty hooked string
    // the result is "snd,wav"; with "abc" it is "snd,wav,abc".
    snprintf(list, sizeof(tstr), "snd,wav%s%s", hooked[0] != 0 ? "," : "", hooked);
}

bool issnd(const char *path)
{
    // The last dot decides, so "a.snd.wav" isn't an snd file, and a name without a dot isn't
    // either.
    const char *dot = strrchr(path, '.');
    return dot != nullptr && zu_str_cmpcase(dot + 1, "snd") == 0;
}

// The crunch level for a snd file: chosen from the list, else the option.
int chooselevel(void)
{
    // The position in this table is the crunch level itself, so the order must not change.
    static const char *const levels[] = {
        "Crunch level 0 (no compression)", "Crunch level 1 (8 bits log)", "Crunch level 2 (4 bits adpcm)",
        "Crunch level 3 (2 bits adpcm)",   "Crunch level 4 (4 bits log)", "Crunch level 5 (2 bits log)",
    };
    for (int i = 0; i < 6; i++)
        zu_winbox_addselect(i, levels[i], 0);
    int32_t level = -1;
    int chosen = zu_winbox_listselect(&level, nullptr, -1, -1, 0);
    if (chosen < 0) return zu_sys_getpack();
    // level stays at -1 unless the list fills it in; in that case the returned entry number is
    // used, which is the same as the level.
    return level >= 0 && level <= 5 ? level : chosen;
}

// Saves with the file error checked after the write: a failure is told in
// red on the console and in a request, and the old file stays.
int save(zu_tsound *sound, const char *path)
{
    // This crunches the caller's own sound, not a copy. The editor returns it to level 0 in its
    // next redraw.
    if (issnd(path)) zu_sound_crunch(sound, chooselevel());
    // Cleared first so that an error left by earlier file work isn't blamed on this save. Success
    // then needs both a zero result and a flag that is still clear.
    zu_file_error = 0;
    if (zu_sound_saveall(sound, path) == 0 && zu_file_error == 0) return 0;
    tstr line;
    snprintf(line, sizeof line, "Sound editor: could not save %.400s", path);
    zu_winbox_printcolorconsol(line, 0xF800);
    zu_winbox_request("The sound could not be saved.", -1, -1);
    return -1;
}

// Finds a control by the name it was created with, or gives null. The drawing code uses the result
// unchecked, so Graph, Left and Right must exist, under these names, before the first redraw.
zu_twbressource *control(zu_twbwindow *w, const char *name)
{
    for (int i = 0; i < w->nbressource; i++)
        if (zu_str_cmpcase(w->ptrressource[i].name, name) == 0) return &w->ptrressource[i];
    return nullptr;
}

void box(zu_tbitmap *b, int x, int y, int sx, int sy, int red, int green, int blue)
{
    zu_bitmap_drawbox(b, x, y, sx, sy, 255, red, green, blue, zu_bitmap_drawflat, 255, 255, 255, 255);
}

// Positions past the end read as 0, which lets the trace run beyond the sound.
int sampleat(zu_tsound *s, int frame, bool right)
{
    int l = 0, r = 0;
    zu_sound_getsample(s, frame, &l, &r);
    return right ? r : l;
}

// The waveform: a bar per column from the lowest to the highest value seen
// since the previous bar.
void waveform(zu_tbitmap *b, zu_tsound *s, int gx, int gy)
{
    int n = zu_sound_getnbsample(s);
    bool stereo = zu_sound_getstereo(s) != 0;
    for (int channel = 0; channel < (stereo ? 2 : 1); channel++) {
        // The shift fits 16-bit values to the 128-row graph: mono by 9 gives -64 to 63 around row
        // 66, stereo by 10 gives -32 to 31 around rows 34 and 98. The centre lines in redraw and
        // playshown use the same rows and must move with these.
        int shift = stereo ? 10 : 9, centre = gy + (stereo ? (channel == 0 ? 34 : 98) : 66);
        int column = 0, low = 0, high = 0;
        for (int i = 0; i < n; i++) {
            // Spreads the frames over columns 0 to 510. The product is made in 64 bits because i *
            // 511 passes the int range after about 4.2 million frames.
            int x = (int)((int64_t)i * 511 / n);
            if (x != column) {
                // With high 10 and low -5, the bar starts 10 rows above the centre and is 16 rows
                // tall. Both restart at 0, so every bar touches the centre line.
                box(b, gx + column, centre - high, 1, high - low + 1, 0, 128, 0);
                column = x;
                low = high = 0;
            }
            int v = sampleat(s, i, channel == 1) >> shift;
            low = v < low ? v : low;
            high = v > high ? v : high;
        }
    }
}

void redraw(teditor &e)
{
    zu_tsound *s = e.sound;
    zu_twbwindow *w = e.w;
    // A save may have left the sound crunched, and the drawing below reads samples.
    plain(s);
    snprintf(e.info, sizeof e.info, "%.200s: %d Hz %s%d samples %d bytes ", zu_sound_getname(s), zu_sound_getfreq(s),
             zu_sound_getstereo(s) ? "stereo " : "mono ", zu_sound_getnbsample(s), zu_sound_getsize(s));
    zu_twbressource *graph = control(w, "Graph"), *left = control(w, "Left"), *right = control(w, "Right");
    zu_tbitmap *b = w->bitmap;
    int gx = graph->posx, gy = graph->posy;
    // Graph is created as 256 by 64 but painted as 512 by 128, two pixels to each unit; Left and
    // Right follow the same scale.
    box(b, gx, gy, 512, 128, 255, 255, 255);
    box(b, left->posx, left->posy, 256, 128, 0, 0, 64);
    box(b, right->posx, right->posy, 256, 128, 0, 0, 64);
    waveform(b, s, gx, gy);
    if (zu_sound_getstereo(s)) {
        box(b, gx, gy + 34, 512, 1, 0, 0, 0);
        box(b, gx, gy + 98, 512, 1, 0, 0, 0);
    } else {
        box(b, gx, gy + 66, 512, 1, 0, 0, 0);
    }
    zu_winbox_windowdisplay(w);
    for (zu_twbressource *r : {left, right})
        zu_winbox_windowdrawline(w, (float)r->posx, (float)(r->posy + 66), (float)(r->posx + 255),
                                 (float)(r->posy + 66), 255, 255, 255, 255, zu_bitmap_drawflat, 255, 255, 255, 255);
}

// One oscilloscope trace of 255 segments, straight onto the screen.
void trace(zu_twbwindow *w, zu_twbressource *r, zu_tsound *s, int start, int step, bool right)
{
    // Control positions are relative to the window's user area, so its origin is added to get
    // screen coordinates.
    int x = zu_winbox_windowgetuserposx(w) + r->posx, y = zu_winbox_windowgetuserposy(w) + r->posy + 68;
    int previous = sampleat(s, start, right) >> 9;
    for (int k = 1; k < 256; k++) {
        // The shift by 9 gives about 64 rows each way. Screen rows grow downward, so the value is
        // subtracted from y to draw positive samples upward.
        int v = sampleat(s, start + k * step, right) >> 9;
        zu_screen_drawline((float)(x + k - 1), (float)(y - previous), (float)(x + k), (float)(y - v), 255, 255, 255,
                           255, zu_bitmap_drawflat, 255, 255, 255, 255);
        previous = v;
    }
}

// Plays the sound on a driver voice, showing its progress and an
// oscilloscope, until it ends or Escape is typed (true).
bool playshown(teditor &e, int flag)
{
    // Holds the editor until playback is over. flag goes straight to the driver: Play and the
    // playlist pass 2, Loop passes 4. True tells the playlist to stop as well.
    zu_tsound *s = e.sound;
    zu_twbwindow *w = e.w;
    zu_sound_init();
    int voice = zu_driver_soundplay(s, e.volume, e.pitch, e.panning, flag);
    zu_twbressource *graph = control(w, "Graph"), *left = control(w, "Left"), *right = control(w, "Right");
    bool stereo = zu_sound_getstereo(s) != 0, escape = false;
    int bytes = zu_sound_getsize(s), previous = 0;
    // A negative voice means the driver gave none; the loop is then skipped and the result is
    // false.
    while (voice >= 0 && zu_driver_soundgetstate(voice) == 1) {
        zu_winbox_windowdisplay(w);
        int pos = zu_driver_soundgetpos(voice);
        float length = bytes > 0 ? (float)((int64_t)pos * 512 / bytes) : 0.0f;
        const int lines[2] = {stereo ? 34 : 66, 98};
        for (int k = 0; k < (stereo ? 2 : 1); k++)
            zu_winbox_windowdrawline(w, (float)graph->posx, (float)(graph->posy + lines[k]),
                                     (float)graph->posx + length, (float)(graph->posy + lines[k]), 255, 255, 0, 0,
                                     zu_bitmap_drawflat, 255, 255, 255, 255);
        // Bytes to frames: a shift by 1 for mono and by 2 for stereo, so byte 2000 is frame 1000
        // or 500.
        int f = pos >> ((stereo ? 1 : 0) + 1);
        // The position goes backward when a loop starts again, so the trace restarts from the
        // beginning.
        if (f < previous) previous = 0;
        // Spreads the frames played since the last pass over the 256 points of the trace: from
        // frame 1000 to 2024 the step is 4.
        int step = (f - previous) / 256;
        // A zero step would also keep the two searches below from ever moving on.
        if (step == 0) step = 1;
        // The trace starts on a rising zero crossing.
        int n = zu_sound_getnbsample(s), at = previous;
        // Skips the positive stretch, then the negative one after it, so the picture stands still
        // instead of jumping. The left channel decides for both traces, which keeps them in step.
        // If no crossing is found, at reaches n and the trace is flat.
        while (at < n && (sampleat(s, at, false) >> 9) > 0)
            at += step;
        while (at < n && (sampleat(s, at, false) >> 9) < 0)
            at += step;
        trace(w, left, s, at, step, false);
        trace(w, right, s, at, step, true);
        previous = f;
        zu_sound_mixer();
        zu_screen_flush();
        if (zu_keyboard_inkey() == 27) {
            escape = true;
            break;
        }
    }
    // Reached both when the sound ends and on Escape, so the voice is stopped in either case.
    if (voice >= 0) zu_driver_soundstop(voice);
    zu_sound_reset();
    return escape;
}

void replace(teditor &e, zu_tsound *sound)
{
    // Takes ownership of the new sound and frees the old one. Given the same pointer, it would
    // free the sound the editor is about to keep.
    if (sound == e.sound) return;
    zu_sound_free(e.sound);
    e.sound = sound;
    plain(sound);
}

void runplaylist(teditor &e)
{
    zu_sound_init();
    int lines = zu_winbox_texteditorgetnbline(e.playlist);
    for (int i = 0; i < lines; i++) {
        char *name = nullptr;
        zu_winbox_texteditorgetline(e.playlist, &name, nullptr, nullptr, i);
        // Each file takes the place of the editor's sound, so the last one played stays in the
        // editor afterwards.
        zu_sound_free(e.sound);
        e.sound = zu_sound_loadall(name);
        // One file that can't be loaded ends the whole list. A new sound fills the place of the
        // one just freed, since the editor goes on to draw it.
        if (e.sound == nullptr) {
            e.sound = newsound();
            break;
        }
        plain(e.sound);
        redraw(e);
        // Escape ends the list, not just the current file.
        if (playshown(e, 2)) break;
    }
    zu_sound_reset();
}

// A sound file chosen under title, loaded; null when none.
zu_tsound *loadother(const char *title)
{
    tstr path = "";
    zu_winbox_fileselect(title, "snd,wav", path, -1, -1);
    // The path stays empty when nothing is chosen. The caller must free the result. Unlike
    // zu_sound_editorload, this leaves the remembered file name alone, so a later Save still goes
    // to the edited sound's file.
    return path[0] != 0 ? zu_sound_loadall(path) : nullptr;
}

zu_twbwindow *makewindow(zu_twinboxmenu **menu)
{
    // The main loop finds its commands by these exact titles and item names, so a name changed
    // here must be changed there too.
    static const char *const file[] = {"New", "Load", "Save", "Save as", "Set name", "Option", ZU_WINBOX_MENUSEPARATOR,
                                       "Quit"};
    static const char *const edit[] = {"Clear",       "Play",          "Loop",         "Output",      "Frequency",
                                       "Convert",     "Volume",        "Normalize",    "Insert samp", "Delete samp",
                                       "Gen sinus",   "Gen square",    "Append sound", "Mix sound",   "Smooth",
                                       "Smooth more", "Remove silence"};
    zu_twinboxmenu *m = zu_winbox_createmenu();
    for (const char *item : file)
        zu_winbox_addmenu(m, "File", item);
    for (const char *item : edit)
        zu_winbox_addmenu(m, "Edit", item);
    zu_winbox_addmenu(m, "Playlst", "Edit");
    zu_winbox_addmenu(m, "Playlst", "Run");
    zu_winbox_addmenu(m, "Plugin", "Load");
    zu_winbox_addmenu(m, "Plugin", "Close");
    zu_winbox_addmenu(m, "Plugin", "Launch");
    zu_tbitmap *picture = zu_winbox_windowcreatebitmap("Sound editor", 267, 163, m, zu_winbox_getcolor1(),
                                                       zu_winbox_getcolor2(), zu_winbox_getcolor3());
    zu_twbwindow *w = zu_winbox_windowcreate("Sound editor", picture, m, 0, -1, -1);
    // On failure the picture and menu are freed here and *menu isn't written.
    if (w == nullptr) {
        zu_bitmap_free(picture);
        zu_winbox_freemenu(m);
        return nullptr;
    }
    *menu = m;
    return w;
}

} // namespace

zu_tsound *zu_sound_editorload(void)
{
    tstr list, path = "";
    extensions(0, list);
    zu_winbox_fileselect("Load sound", list, path, -1, -1);
    if (path[0] == 0) return nullptr;
    // Remembered so that zu_sound_editorsave can write to the same file without asking.
    zu_str_copy(ptr_tglobalsound.editorfilename, path);
    return zu_sound_loadall(path);
}

int zu_sound_editorsaveas(zu_tsound *sound)
{
    if (sound == nullptr) return -1;
    tstr list, path = "";
    extensions(1, list);
    zu_winbox_fileselect("Save sound", list, path, -1, -1);
    // Choosing no file isn't an error and returns 0; -1 stands for a null sound or a failed save.
    if (path[0] == 0) return 0;
    zu_str_copy(ptr_tglobalsound.editorfilename, path);
    return save(sound, path);
}

int zu_sound_editorsave(zu_tsound *sound)
{
    if (sound == nullptr) return -1;
    const char *path = ptr_tglobalsound.editorfilename;
    // With no remembered name, or when that file has no bytes, the user is asked for a path
    // instead.
    if (path[0] == 0 || zu_file_getsize(path) == 0) return zu_sound_editorsaveas(sound);
    // The backup has to come before the write, while the file still holds its old contents.
    zu_file_backup(path);
    return save(sound, path);
}

// Runs the window until the user quits, then returns the sound. New, Load and the playlist free
// the sound passed in, so the caller must go on with the returned pointer and drop its own.
// Without the toolkit the argument comes straight back, null included.
zu_tsound *zu_sound_editor(zu_tsound *sound)
{
    if (!zu_winbox_isinstalled()) return sound;
    teditor e{};
    e.sound = sound != nullptr ? sound : newsound();
    plain(e.sound);
    // Forgets the file of an earlier session, so the first Save asks for a path.
    ptr_tglobalsound.editorfilename[0] = 0;
    e.w = makewindow(&e.menu);
    // Even without a window the caller gets a sound, a new one if it passed null.
    if (e.w == nullptr) return e.sound;
    zu_twbwindow *w = e.w;
    zu_winbox_windowcreatewhiteboxressource(w, "Graph", "", 4, 10, 256, 64, 0);
    zu_winbox_windowcreateblackboxressource(w, "Left", "", 2, 79, 128, 64, 0);
    zu_winbox_windowcreateblackboxressource(w, "Right", "", 135, 79, 128, 64, 0);
    // The field is given e.info itself, which redraw rewrites on each pass.
    zu_winbox_windowcreatecharinputressource(w, "Info", "", 2, 148, 60, e.info, 0);
    // Each entry holds the label, which is also the control's name tested in the loop, and its
    // horizontal position as decimal text.
    const char *const buttons[][2] = {{"New", "2"},   {"Clear", "21"}, {"Load", "48"},
                                      {"Save", "71"}, {"Play", "94"},  {"Loop", "117"}};
    for (const auto &b : buttons)
        zu_winbox_windowcreatebuttonressource(w, b[0], b[0], nullptr, zu_str_dectoint(b[1]), 160, 0, 0, 0);

    // code holds the last event from the window. Each pass redraws, runs the command for that
    // event, then waits for the next one; at 0 no menu item matches.
    int code = 0, ex = -1, ey = -1;
    bool quit = false;
    while (!quit) {
        redraw(e);
        // Read again on each pass, because the command before may have freed the old sound or
        // changed its length.
        zu_tsound *s = e.sound;
        int n = zu_sound_getnbsample(s);
        auto menu = [&](const char *title, const char *item) {
            return code != 0 && code == zu_winbox_getmenu(e.menu, title, item);
        };
        // True when the menu item was chosen or, if a button name is given, when that button was
        // pressed.
        auto command = [&](const char *title, const char *item, const char *button = nullptr) {
            return menu(title, item) || (button != nullptr && zu_winbox_windowtestressource(w, button) == 1);
        };
        // Commands on the samples redraw at once; the others wait for the
        // next event.
        bool changed = true;
        if (command("File", "New", "New")) {
            replace(e, newsound());
            ptr_tglobalsound.editorfilename[0] = 0;
            changed = false;
        } else if (command("File", "Load", "Load")) {
            // A cancelled or failed load gives null and keeps the current sound.
            if (zu_tsound *loaded = zu_sound_editorload()) replace(e, loaded);
        } else if (command("File", "Save", "Save")) {
            zu_sound_editorsave(s);
            changed = false;
        } else if (command("File", "Save as")) {
            zu_sound_editorsaveas(s);
            changed = false;
        } else if (command("File", "Set name")) {
            zu_winbox_stringmodify("Sound name", s->name, -1, -1);
            changed = false;
        } else if (command("File", "Option")) {
            zu_velkoran_option();
            changed = false;
        } else if (command("File", "Quit")) {
            // The request returns 0 when the user agrees.
            quit = zu_winbox_request("Do you want to quit sound editor?", -1, -1) == 0;
            changed = false;
        } else if (command("Edit", "Clear", "Clear")) {
            zu_sound_clear(s);
        } else if (command("Edit", "Play", "Play")) {
            playshown(e, 2);
        } else if (command("Edit", "Loop", "Loop")) {
            playshown(e, 4);
        } else if (command("Edit", "Output")) {
            zu_winbox_modify("Volume", &e.volume, 0, 255, -1, -1);
            zu_winbox_modify("Pitch", &e.pitch, 0, 8192, -1, -1);
            zu_winbox_modify("Panning", &e.panning, -255, 255, -1, -1);
            changed = false;
        } else if (command("Edit", "Frequency")) {
            int32_t freq = zu_sound_getfreq(s);
            zu_winbox_modify("Set frequency", &freq, 1, 48000, -1, -1);
            zu_sound_setfreq(s, freq);
        } else if (command("Edit", "Convert")) {
            int32_t freq = zu_sound_getfreq(s), stereo = zu_sound_getstereo(s);
            zu_winbox_modify("Frequency", &freq, 1, 48000, -1, -1);
            zu_winbox_modify("Stereo", &stereo, 0, 1, -1, -1);
            // Changes the sound in place, so s stays valid; choosing the values it already has
            // does nothing.
            zu_sound_convert(s, freq, stereo);
        } else if (command("Edit", "Volume")) {
            float factor = 1.0f;
            zu_winbox_floatmodify("Volume factor", &factor, 0.01f, 100.0f, -1, -1);
            zu_sound_changevolume(s, factor);
        } else if (command("Edit", "Normalize")) {
            // The factor is a percentage of full scale; the level is kept
            // within what normalize takes.
            float factor = 125.0f;
            zu_winbox_floatmodify("Normalize factor", &factor, 1.0f, 200.0f, -1, -1);
            // The default of 125 percent gives 40958, above the 16-bit peak of 32767, so the
            // loudest samples are clipped in exchange for more volume.
            double level = (double)factor * 32767.0 / 100.0;
            zu_sound_normalize(s, level < 0 ? 0 : level > 65535 ? 65535 : (int)level);
        } else if (command("Edit", "Insert samp")) {
            int32_t offset = 0, size = 1;
            // An offset of n is allowed and puts the new silence at the end.
            zu_winbox_modify("Offset", &offset, 0, n, -1, -1);
            zu_winbox_modify("Size", &size, 0, INT_MAX, -1, -1);
            if (size != 0) zu_sound_insertsample(s, size, offset);
        } else if (command("Edit", "Delete samp")) {
            int32_t offset = 0, size = 1;
            zu_winbox_modify("Offset", &offset, 0, n, -1, -1);
            // The limit depends on the offset just entered, because zu_sound_deletesample refuses
            // a range that runs past the end.
            zu_winbox_modify("Size", &size, 0, n - offset, -1, -1);
            if (size != 0) zu_sound_deletesample(s, size, offset);
        } else if (command("Edit", "Gen sinus") || command("Edit", "Gen square")) {
            // code hasn't changed since the test above, so asking again tells which of the two
            // items was chosen.
            bool sinus = menu("Edit", "Gen sinus");
            int32_t freq = 0, volume = 0;
            zu_winbox_modify("Frequency", &freq, 1, 48000, -1, -1);
            zu_winbox_modify("Volume", &volume, 0, 32767, -1, -1);
            if (sinus)
                zu_sound_generatesinus(s, (float)freq, volume);
            else
                zu_sound_generatesquare(s, (float)freq, volume);
        } else if (command("Edit", "Append sound")) {
            if (zu_tsound *other = loadother("Select sound to append")) {
                int32_t offset = 0;
                zu_winbox_modify("Offset", &offset, 0, n, -1, -1);
                zu_sound_appendsound(s, other, offset);
                // The append copied the bytes into the sound's own block, so the loaded sound can
                // go.
                zu_sound_free(other);
            }
        } else if (command("Edit", "Mix sound")) {
            if (zu_tsound *other = loadother("Select sound to append")) {
                // The current sound keeps its length; a longer one mixed in is cut off at its end.
                zu_sound_mixsound(s, other);
                zu_sound_free(other);
            }
        } else if (command("Edit", "Smooth")) {
            zu_sound_smooth(s);
        } else if (command("Edit", "Smooth more")) {
            zu_sound_smoothmore(s);
        } else if (command("Edit", "Remove silence")) {
            zu_sound_removesilence(s);
        } else if (command("Playlst", "Edit")) {
            if (e.playlist == nullptr) e.playlist = zu_winbox_texteditornew();
            zu_winbox_texteditor("Playslist editor", &e.playlist, -1, -1, 0, 0, 0);
        } else if (command("Playlst", "Run")) {
            // The list doesn't exist until Edit has been used, and Run does nothing before that.
            if (e.playlist != nullptr &&
                zu_winbox_request("Warning, this will delete the current sound, do you want to run playlist?", -1,
                                  -1) == 0)
                runplaylist(e);
        } else if (command("Plugin", "Load")) {
            zu_velkoran_pluginload();
            changed = false;
        } else if (command("Plugin", "Close")) {
            zu_velkoran_pluginclose();
            changed = false;
        } else if (command("Plugin", "Launch")) {
            zu_velkoran_pluginlaunch("", nullptr, nullptr, nullptr);
            changed = false;
        } else {
            changed = false;
        }
        // Leaves at once, without waiting for one more event.
        if (quit) break;
        if (changed) {
            // Forgets the event so that the same menu command doesn't run again on the next pass,
            // which redraws first and then waits.
            code = 0;
            ex = ey = -1;
            zu_keyboard_setlastkey(0);
            continue;
        }
        code = zu_winbox_windowtest(w, &ex, &ey);
        // The window's own close event asks the same question as Quit. The code is cleared so
        // that, after a refusal, the loop goes on with no command pending.
        if (code == -1) {
            quit = zu_winbox_request("Do you want to quit sound editor?", -1, -1) == 0;
            code = 0;
        }
    }
    // Still null if the playlist was never edited.
    zu_winbox_texteditorfree(e.playlist);
    zu_winbox_windowkill(w);
    return e.sound;
}
