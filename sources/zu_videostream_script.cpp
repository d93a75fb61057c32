// Velkoran Zu video streams: script bindings.
#include "zu_videostream.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

namespace {

// Handed to each checked binding next to the function's name.
constexpr char videofile[] = "sources/zu_videostream";

} // namespace

// A null stream or player is reported and gives 0.
#define ZU_VIDEOSTREAM_BIND(c, op) ZU_WEX_BINDCHECKEDAS(c, #op, op, videofile)

// Registers the general stream calls and the player with the script class it is given. The checked
// macro turns each function's own identifier into the text it is bound under, so renaming a
// function here also changes that text. The calls for single formats, such as
// zu_videostream_openvid, are not bound; scripts go through the general open, read, write and
// close.
int zu_videostream_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    // These two use the plain binding because neither takes a stream or a player that could be
    // checked for null.
    ZU_WEX_BIND(c, zu_videostream_ginstall);
    ZU_WEX_BIND(c, zu_videostream_new);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getparentclass);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setparentclass);
    // Freeing does not close the stream, so a script has to call close first.
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_free);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_open);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_close);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_read);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_write);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getname);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getnbframe);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getframepersecond);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getsizex);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getsizey);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getbitmap);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getsound);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getvideocrunch);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getquantization);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getsoundfrequency);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getsoundstereo);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getcurrentframe);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getvideopointer);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getsoundpointer);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getsoundcrunch);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getsampleperframe);
    // The file mode can be read but has no setter among these bindings; the stream's voice has
    // neither.
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getfilemode);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getmaxsizeperframe);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setname);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setsizex);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setsizey);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setvideocrunch);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setquantization);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setmaxsizeperframe);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setframepersecond);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setsoundfrequency);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setsoundstereo);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setbitmap);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setsound);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setcurrentframe);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setvideopointer);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setsoundpointer);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setsoundcrunch);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setsampleperframe);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setnbframe);
    // This one is checked for its stream, the player calls after it for their player.
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_newplayer);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_getplayervideostream);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_setplayeraudiostream);
    // A script that steps the player itself must also flush the screen and run the sound mixer,
    // which only zu_videostream_runplayer does for it.
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_streamplayer);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_runplayer);
    ZU_VIDEOSTREAM_BIND(c, zu_videostream_freeplayer);
    return 0;
}
