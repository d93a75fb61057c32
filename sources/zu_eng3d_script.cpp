// Velkoran Zu 3D pipeline: script bindings. Every operation goes through
// the one checked binding: handles named by a check mask are reported when
// null, int and float out-arguments start with the script variable's value
// and are written back after the call.
#include "zu_eng3d.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

namespace {

// Reports name this file.
constexpr char eng3dfile[] = __FILE__;

// The sampler takes its arrays by address; the out array is no variable.
int gspline(int count, const void *frames, const void *values, int n, void *out)
{
    // The casts give the script's untyped addresses their element types: frames are read as 32-bit
    // integers, values and out as floats. An array filled with another element type would have its
    // bits misread, not converted.
    return zu_eng3d_getspline(count, static_cast<const int32_t *>(frames), static_cast<const float *>(values), n,
                              static_cast<float *>(out));
}

} // namespace

// Check masks: bit i names argument i as a handle that must not be null.
// INT answers an integer result, ZERO 0 whatever the operation returns.
#define INT(f, check) ZU_WEX_BINDCHECKEDAS(c, #f, f, eng3dfile, .handles = (check), .kind = ZU_WEX_INT)
// The operation still runs; only its answer is replaced by 0. As in the other macros, #f makes the
// C++ name the script name too, so renaming a function also renames what scripts call.
#define ZERO(f, check)                                                                                                 \
    ZU_WEX_BINDCHECKEDAS(c, #f, f, eng3dfile, .handles = (check), .answer = zu_wexanswer_zero, .kind = ZU_WEX_INT)
// The kind describes the answer alone, not the arguments: a setter that takes a float can still be
// bound with INT.
#define FLOAT(f, check) ZU_WEX_BINDCHECKEDAS(c, #f, f, eng3dfile, .handles = (check), .kind = ZU_WEX_FLOAT)
// Sets neither a kind nor a null check. It serves the three operations that make a new record:
// newmatrix, quaternnew and newmatrix4.
#define VOID(f) ZU_WEX_BINDCHECKEDAS(c, #f, f, eng3dfile, .handles = 0)

// Binds the operations on c, one per line, and also binds itself so that a script can call it. The
// macros use the name c directly, so the parameter cannot be renamed without changing them.
int zu_eng3d_ginstall(zu_twex *c)
{
    // Pipeline.
    INT(zu_eng3d_ginstall, 1);
    // Mask 0 names no argument, so nothing is reported as a null handle for these bindings.
    INT(zu_eng3d_install, 0);
    INT(zu_eng3d_uninstall, 0);
    INT(zu_eng3d_isinstalled, 0);
    INT(zu_eng3d_isdisplaying, 0);
    INT(zu_eng3d_getflag, 0);
    INT(zu_eng3d_switchtowireframe, 0);
    INT(zu_eng3d_switchtozbuffer, 0);
    INT(zu_eng3d_setclipping, 0);
    INT(zu_eng3d_getclippingxmin, 0);
    INT(zu_eng3d_getclippingxmax, 0);
    INT(zu_eng3d_getclippingymin, 0);
    INT(zu_eng3d_getclippingymax, 0);
    INT(zu_eng3d_getclippingzmax, 0);
    INT(zu_eng3d_setfov, 0);
    INT(zu_eng3d_getfov, 0);
    INT(zu_eng3d_setbackgroundcolor, 0);
    INT(zu_eng3d_getbackgroundcolor, 0);
    INT(zu_eng3d_setweldingsize, 0);
    FLOAT(zu_eng3d_getweldingsize, 0);
    FLOAT(zu_eng3d_convertscreentorenderx, 0);
    FLOAT(zu_eng3d_convertscreentorendery, 0);
    FLOAT(zu_eng3d_convertrendertoscreenx, 0);
    FLOAT(zu_eng3d_convertrendertoscreeny, 0);
    INT(zu_eng3d_begin3d, 0);
    INT(zu_eng3d_update3d, 0);
    INT(zu_eng3d_end3d, 0);
    INT(zu_eng3d_flush, 0);
    INT(zu_eng3d_clearscreen, 0);
    INT(zu_eng3d_screencapture, 0);
    // Mask 1 has only bit 0 set, so the first argument is the one that must not be null.
    INT(zu_eng3d_updatematerial, 1);
    INT(zu_eng3d_screentomaterial, 1);
    FLOAT(zu_eng3d_getgenericfov, 0);

    // Angles, tables and unit conversions.
    INT(zu_eng3d_getarctan, 0);
    INT(zu_eng3d_getarcsin, 0);
    INT(zu_eng3d_getarccos, 0);
    FLOAT(zu_eng3d_getfcos, 0);
    FLOAT(zu_eng3d_getfsin, 0);
    FLOAT(zu_eng3d_getftan, 0);
    FLOAT(zu_eng3d_fastsqrt, 0);
    FLOAT(zu_eng3d_fastmodulo, 0);
    FLOAT(zu_eng3d_fabsolute, 0);
    INT(zu_eng3d_iabsolute, 0);
    // Conversions to ang units answer integers (degtoang, radtoang), while those from ang units
    // answer floats (angtodeg, angtorad). Swapping the macros would announce the wrong kind of
    // answer to the script.
    FLOAT(zu_eng3d_angtodeg, 0);
    INT(zu_eng3d_degtoang, 0);
    FLOAT(zu_eng3d_angtorad, 0);
    INT(zu_eng3d_radtoang, 0);
    FLOAT(zu_eng3d_degtorad, 0);
    FLOAT(zu_eng3d_radtodeg, 0);
    INT(zu_eng3d_convertanimationtofps, 0);
    INT(zu_eng3d_convertfpstoanimation, 0);

    // 3x3 matrices, projection and angle helpers.
    VOID(zu_eng3d_newmatrix);
    // Freeing a null matrix is reported, not silently accepted, because the handle is named in the
    // mask.
    INT(zu_eng3d_freematrix, 1);
    ZERO(zu_eng3d_matrixsetidentity, 1);
    FLOAT(zu_eng3d_matrixgetcell, 1);
    INT(zu_eng3d_matrixsetcell, 1);
    // Mask 3 is binary 11: arguments 0 and 1 are both handles that must not be null.
    INT(zu_eng3d_matrixcopy, 3);
    // Mask 7 is 1 + 2 + 4, so arguments 0, 1 and 2 are all checked.
    INT(zu_eng3d_mulmatrix, 7);
    INT(zu_eng3d_rotatexmatrix, 3);
    INT(zu_eng3d_rotateymatrix, 3);
    INT(zu_eng3d_rotatezmatrix, 3);
    ZERO(zu_eng3d_angletomatrixxzy, 1);
    ZERO(zu_eng3d_angletomatrixyzx, 1);
    ZERO(zu_eng3d_angletomatrixzxy, 1);
    INT(zu_eng3d_matrixtoanglexzy, 1);
    INT(zu_eng3d_matrixtoangleyzx, 1);
    INT(zu_eng3d_matrixtoanglezxy, 1);
    INT(zu_eng3d_setmatrixscale, 1);
    INT(zu_eng3d_transform3d, 1);
    INT(zu_eng3d_transform2d, 1);
    INT(zu_eng3d_convert2d, 0);
    INT(zu_eng3d_invertconvert2d, 0);
    INT(zu_eng3d_convert3dtoscreen2d, 0); // a null matrix does nothing
    INT(zu_eng3d_rotatepoint3d, 0);
    INT(zu_eng3d_invertcamera2d, 0);
    INT(zu_eng3d_fitpos, 0);
    INT(zu_eng3d_prepinterpolang, 0);
    // Whatever these two return is hidden from the script, which gets 0. Their 4x4 counterparts,
    // transposmatrix4 and invertmatrix4, are bound with INT and pass the result on.
    ZERO(zu_eng3d_transposmatrix, 1);
    ZERO(zu_eng3d_invertmatrix, 1);

    // Position-quaternion records.
    VOID(zu_eng3d_quaternnew);
    INT(zu_eng3d_quaternfree, 1);
    INT(zu_eng3d_quaterngetpos, 1);
    INT(zu_eng3d_quaternsetpos, 1);
    INT(zu_eng3d_quaterngetang, 1);
    INT(zu_eng3d_quaternsetang, 1);
    INT(zu_eng3d_mulquatern, 7);
    INT(zu_eng3d_interpolquatern, 7);
    INT(zu_eng3d_interpolquaternposang, 7);
    INT(zu_eng3d_quaterntomatrix, 3);
    INT(zu_eng3d_matrixtoquatern, 3);
    // Only argument 0 is checked, unlike the two matrix conversions above, which check a pair of
    // handles.
    INT(zu_eng3d_angletoquatern, 1);

    // 4x4 matrices: the first handle is checked here, the others by the
    // operations, which do nothing for null.
    VOID(zu_eng3d_newmatrix4);
    INT(zu_eng3d_freematrix4, 1);
    INT(zu_eng3d_matrix4setidentity, 1);
    FLOAT(zu_eng3d_matrix4getcell, 1);
    INT(zu_eng3d_matrix4setcell, 1);
    // The exception in this group: both the first and the second handle are checked.
    INT(zu_eng3d_matrix4copy, 3);
    INT(zu_eng3d_mulmatrix4, 1);
    INT(zu_eng3d_rotatexmatrix4, 1);
    INT(zu_eng3d_rotateymatrix4, 1);
    INT(zu_eng3d_rotatezmatrix4, 1);
    INT(zu_eng3d_translatematrix4, 1);
    INT(zu_eng3d_setmatrix4pos, 1);
    INT(zu_eng3d_getmatrix4pos, 1);
    INT(zu_eng3d_angletomatrix4xzy, 1);
    INT(zu_eng3d_angletomatrix4yzx, 1);
    INT(zu_eng3d_angletomatrix4zxy, 1);
    INT(zu_eng3d_matrix4toanglexzy, 1);
    INT(zu_eng3d_matrix4toangleyzx, 1);
    INT(zu_eng3d_matrix4toanglezxy, 1);
    INT(zu_eng3d_setmatrix4scale, 1);
    INT(zu_eng3d_matrix4transform3d, 1);
    INT(zu_eng3d_matrix4transform2d, 1);
    INT(zu_eng3d_transposmatrix4, 1);
    INT(zu_eng3d_invertmatrix4, 1);
    INT(zu_eng3d_quaterntomatrix4, 1);
    INT(zu_eng3d_matrix4toquatern, 1);
    INT(zu_eng3d_matrix4tomatrix, 1);
    // Mask 0, so here not even the first handle is reported when null.
    INT(zu_eng3d_matrixtomatrix4, 0);

    // Vectors, angles of vectors, splines and motion.
    INT(zu_eng3d_getargument, 0);
    INT(zu_eng3d_getangdelta, 0);
    INT(zu_eng3d_vectortoangle, 0);
    INT(zu_eng3d_normaltoangle, 0);
    INT(zu_eng3d_getangletovector, 0);
    INT(zu_eng3d_normalizevector, 0);
    FLOAT(zu_eng3d_getgravity, 0);
    INT(zu_eng3d_getrebound, 0);
    // Bound under a literal name, because #f would publish the wrapper's own name, gspline. This
    // form takes no check mask, so null arrays are not reported by a mask here.
    ZU_WEX_BINDAS(c, "zu_eng3d_getspline", gspline);

    // Distances and projections.
    FLOAT(zu_eng3d_getdistpoint, 0);
    FLOAT(zu_eng3d_getdistpointline, 0);
    FLOAT(zu_eng3d_getdistpointsegment, 0);
    FLOAT(zu_eng3d_getdistline, 0);
    FLOAT(zu_eng3d_getdistsegment, 0);
    INT(zu_eng3d_projectpointtocamera3d, 0);
    INT(zu_eng3d_projectpointtocamera2d, 0);
    FLOAT(zu_eng3d_projectpointtosegment, 0);
    FLOAT(zu_eng3d_projectlinetoplane, 0);
    // The fixed answer and the null check are independent: this binding answers 0 but names no
    // handle.
    ZERO(zu_eng3d_projectpointtoplane, 0);
    INT(zu_eng3d_projectlinetoline, 0);
    INT(zu_eng3d_projectsegmenttosegment, 0);
    INT(zu_eng3d_getcrossproduct, 0);
    FLOAT(zu_eng3d_getscalarproduct, 0);

    // Point-array kernels.
    INT(zu_eng3d_rotatepts2d, 1);
    INT(zu_eng3d_rotateblendpts2d, 1);
    INT(zu_eng3d_rotatepts2dfix, 1);
    INT(zu_eng3d_rotateblendpts2dfix, 1);
    INT(zu_eng3d_rotatepts3d, 1);
    INT(zu_eng3d_rotatepts3dfix, 1);
    INT(zu_eng3d_rotateblendpts3d, 1);
    INT(zu_eng3d_rotateblendpts3dfix, 1);
    INT(zu_eng3d_rotatenorm3d, 1);
    INT(zu_eng3d_rotateblendnorm3d, 1);
    INT(zu_eng3d_morph3d, 1);

    // Visibility and intersection tests.
    INT(zu_eng3d_getspherevisibilitymin, 0);
    INT(zu_eng3d_getspherevisibilitymax, 0);
    INT(zu_eng3d_checkspherevisibility, 0);
    INT(zu_eng3d_getboxvisibilitymax, 0);
    INT(zu_eng3d_getboxvisibilitymin, 0);
    INT(zu_eng3d_checkboxvisibility, 0);
    INT(zu_eng3d_checkspheretosphereintersection, 0);
    INT(zu_eng3d_checkspheretoboxintersection, 0);
    INT(zu_eng3d_checkboxtoboxintersection, 0);

    // Collision result record.
    INT(zu_eng3d_getcol3dtype, 0);
    INT(zu_eng3d_setcol3dtype, 0);
    INT(zu_eng3d_getcol3dactor, 0);
    INT(zu_eng3d_setcol3dactor, 0);
    INT(zu_eng3d_getcol3deventbox, 0);
    INT(zu_eng3d_setcol3deventbox, 0);
    INT(zu_eng3d_getcol3dsector, 0);
    INT(zu_eng3d_setcol3dsector, 0);
    INT(zu_eng3d_getcol3dobj3d, 0);
    INT(zu_eng3d_setcol3dobj3d, 0);
    INT(zu_eng3d_getcol3dface, 0);
    INT(zu_eng3d_setcol3dface, 0);
    INT(zu_eng3d_getcol3dpos, 0);
    INT(zu_eng3d_setcol3dpos, 0);
    INT(zu_eng3d_getcol3dnorm, 0);
    INT(zu_eng3d_setcol3dnorm, 0);

    // The segment through an object's faces came last, with mesh objects.
    INT(zu_eng3d_projectlinetoface, 1u << 9);
    // The result is fixed and does not depend on the outcome of the bindings above.
    return 0;
}
