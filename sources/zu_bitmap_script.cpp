// Velkoran Zu pictures: script bindings.
#include "zu_bitmap.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char bitmapfile[] = "sources/zu_bitmap";

} // namespace

// Pointer results register with the pointer kind, all others as ints; a
// null among the handles of the first n arguments is reported and gives
// the failure value.
#define ZU_BITMAP_BINDFIRST(c, op, n, ...)                                                                             \
    ZU_WEX_BINDCHECKEDAS(c, #op, op, bitmapfile, .handles = zu_wex_handlemask(op, n), __VA_ARGS__)
// Unchecked: no handle, or the operation takes null itself.
#define ZU_BITMAP_BIND(c, op) ZU_WEX_BINDCHECKEDAS(c, #op, op, bitmapfile, .handles = 0)
// The two-picture operations report each null picture (or palette).
#define ZU_BITMAP_BINDEACH(c, op, n) ZU_BITMAP_BINDFIRST(c, op, n, .fail = 0, .each = true)
// A null picture (or table) is reported and gives value.
#define ZU_BITMAP_BINDCHECKED(c, op, value) ZU_BITMAP_BINDFIRST(c, op, 1, .fail = (value))

// Registers the picture operations with the given script class and returns 0. The macros pass each
// function's own name as text beside the function, so renaming a C function also changes the text
// registered here. When adding an operation, choose the macro by how it treats null: unchecked if
// it has no handle or copes with null itself, checked if only the first argument matters, and the
// each form if two handles must both be present.
int zu_bitmap_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_BITMAP_BIND(c, zu_bitmap_install);
    // This function is itself bound, with a null class reported and answered with 0 before the
    // body runs.
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_ginstall, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getparentclass, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_setparentclass, 0);
    ZU_BITMAP_BIND(c, zu_bitmap_getglobalflag);
    ZU_BITMAP_BIND(c, zu_bitmap_setglobalflag);
    // Left unchecked, so a null picture reaches zu_bitmap_free without a report; freevqtable below
    // differs and reports a null table.
    ZU_BITMAP_BIND(c, zu_bitmap_free);
    ZU_BITMAP_BIND(c, zu_bitmap_create);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_copy, 0);
    // The 2 covers both leading arguments, and with the each setting two nulls give two reports
    // rather than one.
    ZU_BITMAP_BINDEACH(c, zu_bitmap_merge, 2);
    ZU_BITMAP_BIND(c, zu_bitmap_getquantization);
    ZU_BITMAP_BIND(c, zu_bitmap_setquantization);
    // The last argument is what a script receives for a null picture. It is -1 for some operations
    // and 0 for others, so keep the value of an existing line when editing it.
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_crunch, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getcrunch, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getname, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_setname, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getsizex, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getsizey, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getsize, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_setsize, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_changesize, -1);
    // The C function returns 0 for a null picture, but the binding catches null first, so a script
    // gets -1. A position outside the picture still gives 0, without a report from the binding.
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getrawpixel, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_setrawpixel, -1);
    // In C a null picture is silently ignored by getpixel, setrawpixel and drawpixel; only through
    // these bindings is it reported.
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getpixel, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_drawpixel, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getpicture, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getptrpalette, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getpalette, -1);
    // Written with the general macro because it also sets an answer kind, which the shorter macros
    // have no parameter for.
    ZU_BITMAP_BINDFIRST(c, zu_bitmap_updatepalette, 1, .fail = -1, .answer = zu_wexanswer_zero);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_setpalette, 0);
    ZU_BITMAP_BINDEACH(c, zu_bitmap_setallpalette, 2);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_changepalette, 0);
    ZU_BITMAP_BINDEACH(c, zu_bitmap_changeallpalette, 2);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_isalphapresent, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_isalphapresentfast, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getbitpixel, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_convert, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_limitcolor, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_getnbcolor, 0);
    // The converters work on plain numbers and take no picture, so there is no handle to check.
    // Those with int pointers write through them untested, so each must point to a valid int.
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
    // The cpu names are registered as well, so scripts can use either name and get the same
    // result.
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
    // From here the first argument is a picture or table again, so the null check returns.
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
    // These five block operations are bound unchecked, unlike the whole-picture conversions that
    // follow them.
    ZU_BITMAP_BIND(c, zu_bitmap_readdctblock);
    ZU_BITMAP_BIND(c, zu_bitmap_writedctblock);
    ZU_BITMAP_BIND(c, zu_bitmap_getdctbuffer);
    ZU_BITMAP_BIND(c, zu_bitmap_blockconverttodct);
    ZU_BITMAP_BIND(c, zu_bitmap_blockconvertfromdct);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_converttodct, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_convertfromdct, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_converttozutc, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_convertfromzutc, 0);
    ZU_BITMAP_BINDEACH(c, zu_bitmap_dither, 2);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_rotateright, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_rotateleft, 0);
    // The map and smoothing operations answer a null picture with -1, while the rotations above
    // answer with 0.
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_normaltoheightmap, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_heighttonormalmap, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_smooth, -1);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_smoothmore, -1);
    // The drawers report a null target, the first two a null source too.
    ZU_BITMAP_BINDEACH(c, zu_bitmap_drawbitmapblock, 8);
    // The number counts arguments, not pictures: 4 reaches far enough to include the source
    // handle. If parameters are added or moved, it must be adjusted or a null source would go
    // unreported.
    ZU_BITMAP_BINDEACH(c, zu_bitmap_drawbitmap, 4);
    // Only the target is checked from here on, so a null source is passed through to the drawing
    // function.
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
    // Unlike the other save operations, this one is bound unchecked, so the function receives a
    // null handle itself.
    ZU_BITMAP_BIND(c, zu_bitmap_savechunck);
    ZU_BITMAP_BIND(c, zu_bitmap_load);
    // Saving checks for a null picture and gives 0, while the load operations are bound without a
    // check.
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_save, 0);
    ZU_BITMAP_BIND(c, zu_bitmap_loadvko);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_savevko, 0);
    ZU_BITMAP_BIND(c, zu_bitmap_loadall);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_saveall, 0);
    // The four extension operations are unchecked too, so null arguments reach them unreported.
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
    // The format savers follow the same rule as zu_bitmap_save: a null picture is reported and
    // gives 0, and the saver is not called.
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_savetxc, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_savegif, 0);
    ZU_BITMAP_BINDCHECKED(c, zu_bitmap_savetga, 0);
    return 0;
}
