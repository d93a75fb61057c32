// Velkoran Zu video streams: the player, which shows an open stream on the
// 16-bit screen at its frame rate, paced by its sound or by the frame timer.
#include "zu_videostream.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_dsp.h"
#include "zu_joystick.h"
#include "zu_keyboard.h"
#include "zu_mem.h"
#include "zu_mouse.h"
#include "zu_screen.h"
#include "zu_sound.h"
#include "zu_str.h"
#include "zu_sys.h"

#include <cstring>
#include <string>

namespace {

// Draws the frame picture into the screen buffer: scaled to the whole
// screen, or centred (its middle part when larger than the screen).
void show(zu_tvideostreamplayer *p, zu_tbitmap *b)
{
    auto *screen = static_cast<uint16_t *>(zu_screen_getbuffer());
    int sw = zu_screen_getsizex(), sh = zu_screen_getsizey();
    int pw = zu_bitmap_getsizex(b), ph = zu_bitmap_getsizey(b);
    auto *pixels = static_cast<const uint16_t *>(zu_bitmap_getpicture(b));
    if (screen == nullptr || pixels == nullptr || sw < 1 || sh < 1) return;
    // This branch fills the whole buffer from the whole picture, so the offsets worked out below
    // serve only the unscaled case.
    if (p->flag & zu_videostreamplayerflag_zoom) {
        zu_dsp_boxzoom16(pixels, pw, ph, screen, sw, sh);
        return;
    }
    // On each axis either the margin on the screen or the offset into the picture is zero. On a
    // screen 640 wide, a picture 320 wide gives dx 160, sx 0, w 320; one 800 wide gives dx 0, sx
    // 80, w 640.
    int dx = pw < sw ? (sw - pw) / 2 : 0, sx = pw < sw ? 0 : (pw - sw) / 2, w = pw < sw ? pw : sw;
    int dy = ph < sh ? (sh - ph) / 2 : 0, sy = ph < sh ? 0 : (ph - sh) / 2, h = ph < sh ? ph : sh;
    // Rows are copied one at a time because screen and picture have different row lengths, sw and
    // pw; the byte count is w * 2 for 16-bit pixels.
    for (int y = 0; y < h; y++)
        memcpy(screen + (size_t)(dy + y) * sw + dx, pixels + (size_t)(sy + y) * pw + sx, (size_t)w * 2);
}

// 1 while an abort key or button is down.
int abortstate(void)
{
    // 32, 27 and 13 are space, escape and return, looked for both as a typed key and as a held
    // one.
    int c = zu_keyboard_inkey();
    if (c == 32 || c == 27 || c == 13) return 1;
    if (zu_keyboard_getkey(27) || zu_keyboard_getkey(32) || zu_keyboard_getkey(13)) return 1;
    if (zu_joystick_getbutton(0, 0) || zu_joystick_getbutton(0, 1)) return 1;
    return zu_mouse_getleftbutton() || zu_mouse_getrightbutton() ? 1 : 0;
}

} // namespace

zu_tvideostreamplayer *zu_videostream_newplayer(zu_tvideostream *stream, int flag)
{
    if (stream == nullptr || (!stream->bitmap && !stream->sound)) return nullptr;
    auto *p = static_cast<zu_tvideostreamplayer *>(zu_mem_clearalloc((int)sizeof(zu_tvideostreamplayer)));
    zu_p32set(p->stream, stream);
    // -1 keeps zu_videostream_streamplayer off the separate-sound clock until
    // zu_videostream_runplayer starts a voice.
    stream->voice = -1;
    p->flag = flag;
    if (zu_tbitmap *b = stream->bitmap.get()) {
        int pw = zu_bitmap_getsizex(b), ph = zu_bitmap_getsizey(b);
        int sw = zu_screen_getsizex(), sh = zu_screen_getsizey();
        // The caller's zoom choice survives only for a picture that fits with room to spare. On a
        // 640 by 480 screen, 320 by 240 keeps the flag, 640 by 480 clears it and 800 by 400 sets
        // it.
        if (pw == sw && ph == sh)
            p->flag &= ~zu_videostreamplayerflag_zoom;
        else if (pw > sw || ph > sh)
            p->flag |= zu_videostreamplayerflag_zoom;
    }
    if (zu_tsound *s = stream->sound.get()) {
        if (zu_driver_soundinitdoublebuffer(zu_sound_getbuffer(s), zu_sound_getfreq(s), zu_sound_getstereo(s),
                                            zu_sound_getsize(s)) == -1) {
            // No streamed output here: the stream's own sound is dropped so
            // that a separate sound may play beside the pictures.
            stream->soundfrequency = 0;
            // The zero frequency set above is what zu_videostream_runplayer tests before it loads
            // a separate sound; the cleared address keeps the stream from pointing at freed
            // memory.
            zu_sound_free(s);
            stream->sound.address = 0;
        }
    } else if (stream->framepersecond > 0) {
        p->time = 1000 / stream->framepersecond; // the first call shows a frame
    }
    return p;
}

zu_tvideostream *zu_videostream_getplayervideostream(zu_tvideostreamplayer *player)
{
    return player == nullptr ? nullptr : player->stream.get();
}

int zu_videostream_setplayeraudiostream(zu_tvideostreamplayer *player, const char *filename)
{
    // A null name is stored as empty, which brings back the default name. The choice is read when
    // zu_videostream_runplayer starts, so set it before that call.
    if (player != nullptr) zu_str_copy(player->audiofilename, filename == nullptr ? "" : filename);
    return 0;
}

int zu_videostream_streamplayer(zu_tvideostreamplayer *player)
{
    zu_tvideostream *s = player == nullptr ? nullptr : player->stream.get();
    if (s == nullptr) return 0;
    int fps = s->framepersecond;
    zu_tsound *sound = s->sound.get();
    bool due = false;
    // A stream without a frame rate has no period: a frame a call.
    if (fps <= 0) {
        due = true;
    } else if (s->voice != -1 && sound != nullptr && zu_sound_getpos(s->voice) > 0) {
        // The shift turns a byte position into samples: one bit for 16-bit data, one more for
        // stereo. At 22050 Hz stereo, position 88200 is 22050 samples, or 1000 ms; at 25 frames a
        // second frame 24 stands at 960 ms, so the next is due, while frame 25 stands at 1000 and
        // waits.
        int position = zu_sound_getpos(s->voice);
        player->time = (int)((int64_t)s->currentframe * 1000 / fps);
        int frequency = zu_sound_getfreq(sound);
        int64_t soundtime =
            frequency > 0 ? (int64_t)(position >> (1 + zu_sound_getstereo(sound))) * 1000 / frequency : 0;
        if (soundtime <= player->time) return 0;
        due = true;
    } else if (sound != nullptr && s->voice == -1 && zu_driver_issoundenabled()) {
        // The block now in the sound is offered before the next frame is read over it. A result of
        // 0 leaves frame and block as they are, to be offered again on the next call.
        if (zu_driver_soundwritedoublebuffer(zu_sound_getbuffer(sound), 255, 0) == 0) return 0;
        due = true;
    }
    if (!due) {
        int period = 1000 / fps;
        player->time += zu_sys_gettimer();
        if (period > 0 && player->time < period) return 0;
        // Keeping the remainder stops drift, but whole missed periods are dropped: with a 40 ms
        // period, 95 ms leaves 15 and reads one frame, not two.
        if (period > 0) player->time %= period;
    }
    zu_videostream_read(s);
    if ((player->flag & zu_videostreamplayerflag_display) && s->bitmap) show(player, s->bitmap.get());
    return 1;
}

int zu_videostream_runplayer(zu_tvideostreamplayer *player)
{
    zu_tvideostream *s = player == nullptr ? nullptr : player->stream.get();
    if (s == nullptr) return 0;
    bool abortable = (player->flag & zu_videostreamplayerflag_noskip) == 0;
    // A key already down at the start counts as pressed, so letting it go ends the playback.
    int previous = abortable ? abortstate() : 0;
    s->voice = -1;
    if (s->soundfrequency == 0) {
        // The suffix is appended to the whole name, so a stream named intro looks for intro.snd.
        std::string name = player->audiofilename[0] != 0 ? player->audiofilename : std::string(s->name) + ".snd";
        if (zu_tsound *separate = zu_sound_loadall(name.c_str())) {
            zu_sound_free(s->sound.get());
            zu_p32set(s->sound, separate);
            player->time = 0;
            s->voice = zu_sound_playvoice2d(separate, 255, 256, 0, 2);
            if (s->voice == -1) {
                // With no voice the sound must go, or zu_videostream_streamplayer would take it
                // for streamed blocks instead of using the timer.
                zu_sound_free(separate);
                s->sound.address = 0;
            }
        }
    }
    for (;;) {
        if (zu_videostream_streamplayer(player) == 1)
            zu_screen_flush();
        else
            zu_driver_readinput();
        zu_sound_mixer();
        // Tested after the step, so at least one turn is always made.
        if (s->currentframe == s->nbframe - 1) break;
        if (abortable) {
            int state = abortstate();
            if (state == 0 && previous == 1) break;
            previous = state;
        }
    }
    // A voice is set only for the separate sound loaded above. It is stopped before its samples
    // are freed; the frequency stays 0, so another run loads the file again.
    if (s->voice != -1) {
        zu_sound_stop(s->voice);
        zu_sound_free(s->sound.get());
        s->sound.address = 0;
        s->voice = -1;
    }
    return 0;
}

int zu_videostream_freeplayer(zu_tvideostreamplayer *player)
{
    if (player == nullptr) return 0;
    zu_tvideostream *s = player->stream.get();
    // The stream is still read here, so free the player before its stream.
    if (s != nullptr && s->sound) zu_driver_soundresetdoublebuffer();
    zu_mem_dealloc(player);
    return 0;
}
