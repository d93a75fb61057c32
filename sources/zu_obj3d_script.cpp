// Velkoran Zu mesh objects: script bindings, one section and one installer
// per area. A null object is reported as a script error with this module's
// file and the binding's line and gives 0; out-arguments are written back
// into the script's variables, floats for positions and coordinates, ints
// for colours.
#include "zu_obj3d.h"

#include "zu_scn3d.h"
#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char obj3dfile[] = "sources/zu_obj3d";

// The object (argument 0) is checked unless the check says otherwise.
#define ZU_OBJ3D_BIND(c, operation, ...)                                                                               \
    ZU_WEX_BINDCHECKEDAS(c, #operation, operation, obj3dfile __VA_OPT__(, ) __VA_ARGS__)

// Record and accessors ----------------------------------------------------------

// A face colour reads as zeros wherever the operation writes nothing.
int getfacecolorscript(zu_tobj3d *object, int face, int channel, int32_t *level, int32_t *red, int32_t *green,
                       int32_t *blue)
{
    *level = *red = *green = *blue = 0;
    // The zeros go in first because the operation may return without writing, and the script's
    // variables take whatever these four slots hold after the call. The operation's own result is
    // passed on untouched, so a script can still read it beside the zeroed values.
    return zu_obj3d_getfacecolor(object, face, channel, level, red, green, blue);
}

// Binds the accessors for the object itself, its display switches, its points and its faces. Each
// line is independent and the result is a constant 0, so a binding can be added anywhere in its
// group. The script name is the operation's identifier turned into text by the macro.
int installrecord(zu_twex *c)
{
    // The installer is itself callable from a script. Its argument 0 is the script class and not
    // an object, but it goes through the same null check, so a null class is reported before the
    // installers use it.
    ZU_OBJ3D_BIND(c, zu_obj3d_ginstall);
    ZU_OBJ3D_BIND(c, zu_obj3d_getparentclass);
    ZU_OBJ3D_BIND(c, zu_obj3d_setparentclass);
    // The mask has one bit per argument: 0b11 covers arguments 0 and 1, so a null in either is
    // reported, where the default covers the object alone.
    ZU_OBJ3D_BIND(c, zu_obj3d_makepointer, .handles = 0b11);
    ZU_OBJ3D_BIND(c, zu_obj3d_getname);
    ZU_OBJ3D_BIND(c, zu_obj3d_setname);
    ZU_OBJ3D_BIND(c, zu_obj3d_getfield);
    ZU_OBJ3D_BIND(c, zu_obj3d_setfield);
    ZU_OBJ3D_BIND(c, zu_obj3d_getpos);
    ZU_OBJ3D_BIND(c, zu_obj3d_setpos);
    ZU_OBJ3D_BIND(c, zu_obj3d_getsphere);
    ZU_OBJ3D_BIND(c, zu_obj3d_getspherepos);
    ZU_OBJ3D_BIND(c, zu_obj3d_getsize);
    ZU_OBJ3D_BIND(c, zu_obj3d_getposdst);
    ZU_OBJ3D_BIND(c, zu_obj3d_getsphereposdst);
    ZU_OBJ3D_BIND(c, zu_obj3d_getmatrix);
    ZU_OBJ3D_BIND(c, zu_obj3d_getabspos);
    ZU_OBJ3D_BIND(c, zu_obj3d_getabsmatrix);
    ZU_OBJ3D_BIND(c, zu_obj3d_getcollisionid);
    ZU_OBJ3D_BIND(c, zu_obj3d_setcollisionid);
    ZU_OBJ3D_BIND(c, zu_obj3d_getlod);
    ZU_OBJ3D_BIND(c, zu_obj3d_setlod);
    ZU_OBJ3D_BIND(c, zu_obj3d_getzlimit);
    ZU_OBJ3D_BIND(c, zu_obj3d_setzlimit);

    ZU_OBJ3D_BIND(c, zu_obj3d_setsprite);
    ZU_OBJ3D_BIND(c, zu_obj3d_resetsprite);
    ZU_OBJ3D_BIND(c, zu_obj3d_issprite);
    ZU_OBJ3D_BIND(c, zu_obj3d_hide);
    ZU_OBJ3D_BIND(c, zu_obj3d_unhide);
    // Scripts see this exact spelling, because the name comes from the identifier. Renaming the
    // operation would rename the script function too and break the scripts that call it.
    ZU_OBJ3D_BIND(c, zu_obj3d_ishided);
    ZU_OBJ3D_BIND(c, zu_obj3d_getforcenormal);
    ZU_OBJ3D_BIND(c, zu_obj3d_setforcenormal);
    ZU_OBJ3D_BIND(c, zu_obj3d_getenvlight);
    ZU_OBJ3D_BIND(c, zu_obj3d_setenvlight);
    ZU_OBJ3D_BIND(c, zu_obj3d_unsetenvlight);
    ZU_OBJ3D_BIND(c, zu_obj3d_getenvmap);
    ZU_OBJ3D_BIND(c, zu_obj3d_setenvmap);
    ZU_OBJ3D_BIND(c, zu_obj3d_unsetenvmap);
    ZU_OBJ3D_BIND(c, zu_obj3d_getrefmap);
    ZU_OBJ3D_BIND(c, zu_obj3d_setrefmap);
    ZU_OBJ3D_BIND(c, zu_obj3d_unsetrefmap);
    ZU_OBJ3D_BIND(c, zu_obj3d_getabsmap);
    ZU_OBJ3D_BIND(c, zu_obj3d_setabsmap);
    ZU_OBJ3D_BIND(c, zu_obj3d_unsetabsmap);
    ZU_OBJ3D_BIND(c, zu_obj3d_getsmoothlight);
    ZU_OBJ3D_BIND(c, zu_obj3d_setsmoothlight);
    ZU_OBJ3D_BIND(c, zu_obj3d_unsetsmoothlight);
    ZU_OBJ3D_BIND(c, zu_obj3d_getsimplelight);
    ZU_OBJ3D_BIND(c, zu_obj3d_setsimplelight);
    ZU_OBJ3D_BIND(c, zu_obj3d_unsetsimplelight);
    // This query and the three after it have no setter bound in this module, unlike the switches
    // around them.
    ZU_OBJ3D_BIND(c, zu_obj3d_isdisplay);
    ZU_OBJ3D_BIND(c, zu_obj3d_isdynamiclightset);
    ZU_OBJ3D_BIND(c, zu_obj3d_isresetdynamiclightset);
    ZU_OBJ3D_BIND(c, zu_obj3d_isdynamicuvset);
    ZU_OBJ3D_BIND(c, zu_obj3d_setstaticgeom);
    ZU_OBJ3D_BIND(c, zu_obj3d_unsetstaticgeom);
    ZU_OBJ3D_BIND(c, zu_obj3d_isstaticgeom);
    ZU_OBJ3D_BIND(c, zu_obj3d_setdynamicgeom);
    ZU_OBJ3D_BIND(c, zu_obj3d_unsetdynamicgeom);
    ZU_OBJ3D_BIND(c, zu_obj3d_isdynamicgeom);
    ZU_OBJ3D_BIND(c, zu_obj3d_setfastgeom);
    ZU_OBJ3D_BIND(c, zu_obj3d_unsetfastgeom);
    ZU_OBJ3D_BIND(c, zu_obj3d_isfastgeom);
    ZU_OBJ3D_BIND(c, zu_obj3d_setmarker);
    ZU_OBJ3D_BIND(c, zu_obj3d_resetmarker);
    ZU_OBJ3D_BIND(c, zu_obj3d_ismarker);

    // The null check looks at the object and not at the numbers that follow it, so a point index
    // reaches the operation as the script gave it. Range checks therefore belong in the operation.
    ZU_OBJ3D_BIND(c, zu_obj3d_getnbpoint);
    ZU_OBJ3D_BIND(c, zu_obj3d_getpointsrc3d);
    ZU_OBJ3D_BIND(c, zu_obj3d_setpointsrc3d);
    ZU_OBJ3D_BIND(c, zu_obj3d_getpointdst3d);
    ZU_OBJ3D_BIND(c, zu_obj3d_setpointdst3d);
    ZU_OBJ3D_BIND(c, zu_obj3d_getpointdst2d);
    ZU_OBJ3D_BIND(c, zu_obj3d_setpointdst2d);
    ZU_OBJ3D_BIND(c, zu_obj3d_getnormalsrc);
    ZU_OBJ3D_BIND(c, zu_obj3d_setnormalsrc);
    ZU_OBJ3D_BIND(c, zu_obj3d_getnormaldst);
    ZU_OBJ3D_BIND(c, zu_obj3d_setnormaldst);

    // As with points, face, channel and corner numbers are handed on unchecked by the binding.
    ZU_OBJ3D_BIND(c, zu_obj3d_getnbface);
    ZU_OBJ3D_BIND(c, zu_obj3d_getnbtriangle);
    ZU_OBJ3D_BIND(c, zu_obj3d_getfacerender);
    ZU_OBJ3D_BIND(c, zu_obj3d_setfacerender);
    ZU_OBJ3D_BIND(c, zu_obj3d_getfacenbchannel);
    ZU_OBJ3D_BIND(c, zu_obj3d_setfacenbchannel);
    ZU_OBJ3D_BIND(c, zu_obj3d_getfaceeffectchannel);
    ZU_OBJ3D_BIND(c, zu_obj3d_setfaceeffectchannel);
    ZU_OBJ3D_BIND(c, zu_obj3d_getfacesmoothinggroup);
    ZU_OBJ3D_BIND(c, zu_obj3d_setfacesmoothinggroup);
    // Bound by hand because the function called is the zeroing wrapper above. The short macro
    // would publish it as getfacecolorscript; the name is spelled out so that scripts keep the
    // operation's own name, and the same module file is passed so that reports read alike.
    ZU_WEX_BINDCHECKEDAS(c, "zu_obj3d_getfacecolor", getfacecolorscript, obj3dfile);
    ZU_OBJ3D_BIND(c, zu_obj3d_setfacecolor);
    ZU_OBJ3D_BIND(c, zu_obj3d_getfacematerial);
    ZU_OBJ3D_BIND(c, zu_obj3d_setfacematerial);
    ZU_OBJ3D_BIND(c, zu_obj3d_getfaceflag);
    ZU_OBJ3D_BIND(c, zu_obj3d_setfaceflag);
    ZU_OBJ3D_BIND(c, zu_obj3d_getfacecenter);
    ZU_OBJ3D_BIND(c, zu_obj3d_getnbpointface);
    ZU_OBJ3D_BIND(c, zu_obj3d_getpointfaceindex);
    ZU_OBJ3D_BIND(c, zu_obj3d_getpointface);
    ZU_OBJ3D_BIND(c, zu_obj3d_getpointfacecoordmap);
    ZU_OBJ3D_BIND(c, zu_obj3d_setpointfacecoordmap);
    ZU_OBJ3D_BIND(c, zu_obj3d_getpointfacecolor);
    ZU_OBJ3D_BIND(c, zu_obj3d_setpointfacecolor);
    return 0;
}

// Editing ------------------------------------------------------------------------

int installediting(zu_twex *c)
{
    ZU_OBJ3D_BIND(c, zu_obj3d_weld);
    // A null second object is the operation's to ignore.
    ZU_OBJ3D_BIND(c, zu_obj3d_snapobj3d);
    ZU_OBJ3D_BIND(c, zu_obj3d_scale);
    // The pivot moves take a null object without a report.
    ZU_OBJ3D_BIND(c, zu_obj3d_changepivot, .handles = 0);
    ZU_OBJ3D_BIND(c, zu_obj3d_centerpivot, .handles = 0);
    ZU_OBJ3D_BIND(c, zu_obj3d_centerpivoty, .handles = 0);
    // Settings belong to one binding and do not carry over, so the default check of the object
    // applies again from here on.
    ZU_OBJ3D_BIND(c, zu_obj3d_calculatebox);
    ZU_OBJ3D_BIND(c, zu_obj3d_insertpoint);
    ZU_OBJ3D_BIND(c, zu_obj3d_deletepoint);
    ZU_OBJ3D_BIND(c, zu_obj3d_insertface);
    ZU_OBJ3D_BIND(c, zu_obj3d_deleteface);
    ZU_OBJ3D_BIND(c, zu_obj3d_deletefacepoint);
    return 0;
}

// Normals and smooth lighting ------------------------------------------------------

int installnormals(zu_twex *c)
{
    ZU_OBJ3D_BIND(c, zu_obj3d_getnormalfacepoint);
    ZU_OBJ3D_BIND(c, zu_obj3d_getnormalface);
    // Scene and object are reported each on its own.
    ZU_OBJ3D_BIND(c, zu_obj3d_smoothlight, .handles = 0b11, .each = true);
    return 0;
}

// Key and morph tracks ---------------------------------------------------------------

// Keys are addresses of 28-byte records; a null source or key is passed
// on and the operation ignores it.
int installtracks(zu_twex *c)
{
    ZU_OBJ3D_BIND(c, zu_obj3d_insertquaternanim);
    ZU_OBJ3D_BIND(c, zu_obj3d_setindexedquaternanim);
    // Here the key is written to, not read. An index outside the track fills the whole record with
    // zeros, so the address a script passes must have room for all 28 bytes even when the index
    // may be wrong.
    ZU_OBJ3D_BIND(c, zu_obj3d_getindexedquaternanim);
    ZU_OBJ3D_BIND(c, zu_obj3d_deletequaternanim);
    ZU_OBJ3D_BIND(c, zu_obj3d_freequaternanim);
    // The operation also answers 0 for a null object, so a script cannot tell an empty track from
    // a null object by the result; the report tells them apart.
    ZU_OBJ3D_BIND(c, zu_obj3d_getnbquaternanim);
    ZU_OBJ3D_BIND(c, zu_obj3d_insertmorphanim);
    // Refused, as for a null source.
    ZU_OBJ3D_BIND(c, zu_obj3d_insertmorphanimobj3d, .fail = -1);
    ZU_OBJ3D_BIND(c, zu_obj3d_setindexedmorphanim);
    // No zeroing wrapper is needed as for the face colour: the operation starts from three zeros
    // and writes them out when the frame or point is out of range.
    ZU_OBJ3D_BIND(c, zu_obj3d_getindexedmorphanim);
    ZU_OBJ3D_BIND(c, zu_obj3d_deletemorphanim);
    ZU_OBJ3D_BIND(c, zu_obj3d_freemorphanim);
    ZU_OBJ3D_BIND(c, zu_obj3d_getnbmorphanim);
    // A null source makes this operation return 0, which is also what the binding gives for a null
    // object. That is why it needs no failure value of its own, unlike the morph insertion from an
    // object, which returns -1.
    ZU_OBJ3D_BIND(c, zu_obj3d_insertanim);
    ZU_OBJ3D_BIND(c, zu_obj3d_deleteanim);
    ZU_OBJ3D_BIND(c, zu_obj3d_freeanim);
    return 0;
}

// Texture-coordinate generators and the face sort -------------------------------------

int installgenerators(zu_twex *c)
{
    ZU_OBJ3D_BIND(c, zu_obj3d_facemap);
    ZU_OBJ3D_BIND(c, zu_obj3d_cubemap);
    ZU_OBJ3D_BIND(c, zu_obj3d_spheremap);
    ZU_OBJ3D_BIND(c, zu_obj3d_sortface);
    return 0;
}

// Point-inside tests -------------------------------------------------------------------

int installinside(zu_twex *c)
{
    ZU_OBJ3D_BIND(c, zu_obj3d_testcol3dinsidesrc);
    ZU_OBJ3D_BIND(c, zu_obj3d_testcol3dinsidedst);
    return 0;
}

} // namespace

// Runs the installers one after the other on the same class. They bind different names and share
// nothing else, so their order is free. Their results are constants and are not looked at. A new
// section has to be called from here, or its names stay unknown to scripts.
int zu_obj3d_ginstall(zu_twex *wexclass)
{
    installrecord(wexclass);
    installediting(wexclass);
    installnormals(wexclass);
    installtracks(wexclass);
    installgenerators(wexclass);
    installinside(wexclass);
    return 0;
}
