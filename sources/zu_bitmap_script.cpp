// Velkoran Zu pictures: script bindings.
#include "zu_bitmap.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

#include <tuple>
#include <type_traits>
#include <utility>

namespace {

// Reports name this module.
constexpr char bitmapfile[] = "sources/zu_bitmap";

enum tanswer { answerresult = zu_wexanswer_result, answerzero = zu_wexanswer_zero };

// Pointer results register with the pointer kind, all others as ints; null
// handles among the first `checked` arguments are reported and give fail.
template <auto F, int32_t fail, int checked, tanswer answer = answerresult> void bind(zu_twex *c, const char *name)
{
    zu_wex_registercheckedargs<F, fail, checked, (zu_twexanswer)answer, bitmapfile>(c, name);
}

} // namespace

// Unchecked: no handle, or the operation takes null itself.
#define ZU_BITMAP_BIND(c, op) bind<op, 0, 0>((c), #op)
// A null picture (or table) is reported and gives fail.
#define ZU_BITMAP_BINDCHECKED(c, op, fail) bind<op, fail, 1>((c), #op)

int zu_bitmap_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_BITMAP_BIND(c, zu_bitmap_install);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_ginstall, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getparentclass, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_setparentclass, 0);
    ZU_BITMAP_BIND(c, zu_bitmap_getglobalflag);
    ZU_BITMAP_BIND(c, zu_bitmap_setglobalflag);
    ZU_BITMAP_BIND(c, zu_bitmap_free);
    ZU_BITMAP_BIND(c, zu_bitmap_create);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_copy, 0);
    bind<zu_bitmap_merge, 0, 2>(c, "zu_bitmap_merge");
    ZU_BITMAP_BIND(c, zu_bitmap_getquantization);
    ZU_BITMAP_BIND(c, zu_bitmap_setquantization);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_crunch, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getcrunch, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getname, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_setname, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getsizex, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getsizey, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getsize, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_setsize, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_changesize, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getrawpixel, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_setrawpixel, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getpixel, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_drawpixel, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getpicture, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getptrpalette, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getpalette, -1);
    bind<zu_bitmap_updatepalette, -1, 1, answerzero>(c, "zu_bitmap_updatepalette");
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_setpalette, 0);
    bind<zu_bitmap_setallpalette, 0, 2>(c, "zu_bitmap_setallpalette");
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_changepalette, 0);
    bind<zu_bitmap_changeallpalette, 0, 2>(c, "zu_bitmap_changeallpalette");
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_isalphapresent, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_isalphapresentfast, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getbitpixel, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_convert, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_limitcolor, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getnbcolor, 0);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert24to8);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert8to24);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert24to16);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert16to24);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert24to15);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert15to24);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert16to15);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert15to16);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert32to16);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert16to32);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert32to15);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert15to32);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvertrgbtoyuv);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvertyuvtorgb);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvertyuv24to8);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvertyuv8to24);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvertyuv24to16);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvertyuv16to24);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert24to16cpu);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert16to24cpu);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert24to15cpu);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert15to24cpu);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert32to16cpu);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert16to32cpu);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert32to15cpu);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvert15to32cpu);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvertyuv24to16cpu);
    ZU_BITMAP_BIND(c, zu_bitmap_pixelconvertyuv16to24cpu);
    ZU_BITMAP_BIND(c, zu_bitmap_calculatepixelsize);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_converttoargb15, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_convertfromargb15, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getzutcsize, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getdctsize, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getvqsize, 0);
    ZU_BITMAP_BIND(c, zu_bitmap_newvqtable);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_freevqtable, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_addvqblock, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getvqnbblock, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getvqcolor, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_setvqcolor, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getvqindex, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_generatevq, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_converttovq, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_convertfromvq, 0);
    ZU_BITMAP_BIND(c, zu_bitmap_readdctblock);
    ZU_BITMAP_BIND(c, zu_bitmap_writedctblock);
    ZU_BITMAP_BIND(c, zu_bitmap_getdctbuffer);
    ZU_BITMAP_BIND(c, zu_bitmap_blockconverttodct);
    ZU_BITMAP_BIND(c, zu_bitmap_blockconvertfromdct);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_converttodct, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_convertfromdct, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_converttozutc, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_convertfromzutc, 0);
    bind<zu_bitmap_dither, 0, 2>(c, "zu_bitmap_dither");
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_rotateright, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_rotateleft, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_normaltoheightmap, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_heighttonormalmap, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_smooth, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_smoothmore, -1);
    // The drawers report a null target, the first two a null source too.
    bind<zu_bitmap_drawbitmapblock, 0, 8>(c, "zu_bitmap_drawbitmapblock");
    bind<zu_bitmap_drawbitmap, 0, 4>(c, "zu_bitmap_drawbitmap");
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_drawbitmapzoom, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_drawbitmaprotozoom, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_vflip, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_hflip, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_shift, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_drawbox, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_drawline, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_drawbitmapline, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_drawtext, 0);
    ZU_BITMAP_BIND(c, zu_bitmap_loadchunck);
    ZU_BITMAP_BIND(c, zu_bitmap_savechunck);
    ZU_BITMAP_BIND(c, zu_bitmap_load);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_save, 0);
    ZU_BITMAP_BIND(c, zu_bitmap_loadvko);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_savevko, 0);
    ZU_BITMAP_BIND(c, zu_bitmap_loadall);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_saveall, 0);
    ZU_BITMAP_BIND(c, zu_bitmap_insertloadextension);
    ZU_BITMAP_BIND(c, zu_bitmap_insertsaveextension);
    ZU_BITMAP_BIND(c, zu_bitmap_deleteloadextension);
    ZU_BITMAP_BIND(c, zu_bitmap_deletesaveextension);
    ZU_BITMAP_BIND(c, zu_bitmap_loadiff);
    ZU_BITMAP_BIND(c, zu_bitmap_loadpcx);
    ZU_BITMAP_BIND(c, zu_bitmap_loadgif);
    ZU_BITMAP_BIND(c, zu_bitmap_loadtga);
    ZU_BITMAP_BIND(c, zu_bitmap_loadbmp);
    ZU_BITMAP_BIND(c, zu_bitmap_loaddds);
    ZU_BITMAP_BIND(c, zu_bitmap_loadtxc);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_savetxc, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_savegif, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_savetga, 0);
    return 0;
}
