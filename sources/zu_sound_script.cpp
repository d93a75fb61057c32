// Velkoran Zu sounds: script bindings of the sound module. Operations on a
// sound report a null handle and answer with the operation's failure value.
#include "zu_file.h"
#include "zu_sound.h"
#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char soundfile[] = "sources/zu_sound";

// A missing or empty file is reported and gives no sound.
zu_tsound *gloadwav(const char *name)
{
    // Guards the script path only; C++ code that calls zu_sound_loadwav directly does not pass
    // through here.
    if (zu_file_getsize(name) == 0) {
        // The report carries the module name and this very line number, so moving the line changes
        // what is reported.
        zu_wextools_error(soundfile, __LINE__);
        return nullptr;
    }
    return zu_sound_loadwav(name);
}

} // namespace

// The script name is made from the function's own name, so the two cannot drift apart. value
// becomes .fail, the answer given when the handle is refused.
#define ZU_SOUND_BINDCHECKED(c, operation, value)                                                                      \
    ZU_WEX_BINDCHECKEDAS(c, #operation, operation, soundfile, .fail = (value))

// Adds one binding per line to the class passed in and returns 0 in every case. It also registers
// itself, so a script can call it with a class of its own.
int zu_sound_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    // Pointer results.
    ZU_SOUND_BINDCHECKED(c, zu_sound_getparentclass, 0);
    ZU_WEX_BIND(c, zu_sound_load);
    ZU_WEX_BIND(c, zu_sound_loadchunck);
    // Takes a file name rather than a sound, so there is no handle to check and the plain form is
    // enough.
    ZU_WEX_BIND(c, zu_sound_loadall);
    // Registered under the name of the function it wraps, so scripts get the size check without
    // calling anything different.
    ZU_WEX_BINDAS(c, "zu_sound_loadwav", gloadwav);
    ZU_WEX_BIND(c, zu_sound_create);
    // For a pointer result, the failure value 0 reaches the script as a null sound.
    ZU_SOUND_BINDCHECKED(c, zu_sound_copy, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_getname, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_getbuffer, 0);
    ZU_WEX_BIND(c, zu_sound_voicegetbuffer);
    ZU_WEX_BIND(c, zu_sound_voicegetuserpointer);
    // Int results, in registration order.
    ZU_WEX_BIND(c, zu_sound_ginstall);
    ZU_SOUND_BINDCHECKED(c, zu_sound_setparentclass, 0);
    ZU_WEX_BIND(c, zu_sound_save);
    ZU_WEX_BIND(c, zu_sound_savechunck);
    ZU_WEX_BIND(c, zu_sound_saveall);
    ZU_SOUND_BINDCHECKED(c, zu_sound_savewav, 0);
    ZU_WEX_BIND(c, zu_sound_insertloadextension);
    ZU_WEX_BIND(c, zu_sound_insertsaveextension);
    ZU_WEX_BIND(c, zu_sound_deleteloadextension);
    ZU_WEX_BIND(c, zu_sound_deletesaveextension);
    // A null handle answers -1 here, unlike the 0 of the lines around it. The check belongs to the
    // binding: the cache code calls zu_sound_free directly and does not pass through it.
    ZU_SOUND_BINDCHECKED(c, zu_sound_free, -1);
    ZU_SOUND_BINDCHECKED(c, zu_sound_setname, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_getsize, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_getfreq, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_setfreq, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_getstereo, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_crunch, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_getcrunch, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_getcrunchsize, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_convert, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_getnbsample, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_insertsample, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_deletesample, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_getsample, 0); // the frame's two values into arguments 2 and 3
    ZU_SOUND_BINDCHECKED(c, zu_sound_setsample, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_clear, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_generatesinus, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_generatesquare, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_copysound, 0);
    // Written out in full because ZU_SOUND_BINDCHECKED only sets .fail and has no place for
    // .handles. The mask has its two low bits set, for an operation that works on two sounds.
    ZU_WEX_BINDCHECKEDAS(c, "zu_sound_appendsound", zu_sound_appendsound, soundfile, .handles = 0b11);
    ZU_SOUND_BINDCHECKED(c, zu_sound_changevolume, 0);
    ZU_WEX_BINDCHECKEDAS(c, "zu_sound_mixsound", zu_sound_mixsound, soundfile, .handles = 0b11);
    ZU_SOUND_BINDCHECKED(c, zu_sound_normalize, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_smooth, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_smoothmore, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_removesilence, 0);
    ZU_WEX_BIND(c, zu_sound_editor);
    ZU_WEX_BIND(c, zu_sound_editorload);
    ZU_SOUND_BINDCHECKED(c, zu_sound_editorsave, -1);
    ZU_SOUND_BINDCHECKED(c, zu_sound_editorsaveas, -1);
    ZU_WEX_BIND(c, zu_sound_init);
    ZU_WEX_BIND(c, zu_sound_reset);
    ZU_WEX_BIND(c, zu_sound_getstreamblocksize);
    ZU_WEX_BIND(c, zu_sound_setstreamblocksize);
    ZU_WEX_BIND(c, zu_sound_getglobalvolume);
    ZU_WEX_BIND(c, zu_sound_setglobalvolume);
    // Both play calls take a file name and answer -1 for an empty one, or when no voice was
    // started at once.
    ZU_WEX_BIND(c, zu_sound_play2d);
    ZU_WEX_BIND(c, zu_sound_play3d);
    ZU_SOUND_BINDCHECKED(c, zu_sound_playvoice2d, 0);
    ZU_SOUND_BINDCHECKED(c, zu_sound_playvoice3d, 0);
    // Voices are plain numbers, not handles, so these calls need no handle check.
    ZU_WEX_BIND(c, zu_sound_pause);
    ZU_WEX_BIND(c, zu_sound_resume);
    ZU_WEX_BIND(c, zu_sound_pauseall);
    ZU_WEX_BIND(c, zu_sound_resumeall);
    ZU_WEX_BIND(c, zu_sound_getcachesize);
    ZU_WEX_BIND(c, zu_sound_setcachesize);
    ZU_WEX_BIND(c, zu_sound_cache);
    ZU_WEX_BIND(c, zu_sound_uncache);
    ZU_WEX_BIND(c, zu_sound_uncacheall);
    ZU_WEX_BIND(c, zu_sound_stop);
    ZU_WEX_BIND(c, zu_sound_stopall);
    ZU_WEX_BIND(c, zu_sound_update2d);
    ZU_WEX_BIND(c, zu_sound_update3d);
    // Background loads are finished only by this call. A script that sets a stream block size
    // hears nothing from those loads until zu_sound_mixer runs.
    ZU_WEX_BIND(c, zu_sound_mixer);
    ZU_WEX_BIND(c, zu_sound_initmusic);
    ZU_WEX_BIND(c, zu_sound_updatemusic);
    ZU_WEX_BIND(c, zu_sound_resetmusic);
    ZU_WEX_BIND(c, zu_sound_getstate);
    ZU_WEX_BIND(c, zu_sound_getpos);
    ZU_WEX_BIND(c, zu_sound_getvolume);
    ZU_WEX_BIND(c, zu_sound_getpitch);
    ZU_WEX_BIND(c, zu_sound_getpanning);
    ZU_WEX_BIND(c, zu_sound_getfreevoice);
    // The voice table functions check the number themselves, so a bad one reads as 0 or null and
    // the plain form is enough.
    ZU_WEX_BIND(c, zu_sound_voicegetstatus);
    ZU_WEX_BIND(c, zu_sound_voicesetstatus);
    ZU_WEX_BIND(c, zu_sound_voicegetfrequency);
    ZU_WEX_BIND(c, zu_sound_voicesetfrequency);
    ZU_WEX_BIND(c, zu_sound_voicegetvolume);
    ZU_WEX_BIND(c, zu_sound_voicesetvolume);
    ZU_WEX_BIND(c, zu_sound_voicegetpitch);
    ZU_WEX_BIND(c, zu_sound_voicesetpitch);
    ZU_WEX_BIND(c, zu_sound_voicegetpanning);
    ZU_WEX_BIND(c, zu_sound_voicesetpanning);
    ZU_WEX_BIND(c, zu_sound_voicegetsize);
    ZU_WEX_BIND(c, zu_sound_voicesetsize);
    // Setters of pointers return an int, which is why they stand here, apart from their getters
    // among the pointer results.
    ZU_WEX_BIND(c, zu_sound_voicesetbuffer);
    ZU_WEX_BIND(c, zu_sound_voicegetuservalue);
    ZU_WEX_BIND(c, zu_sound_voicesetuservalue);
    ZU_WEX_BIND(c, zu_sound_voicesetuserpointer);
    return 0;
}
