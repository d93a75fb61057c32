// Velkoran Zu 3D pipeline: state and set-up, the face buffer with its
// depth buckets and per-channel passes, the frame, the render modes and the
// collision result record.
#include "zu_eng3d.h"
#include "zu_material3d.h"

#include "zu_driver.h"
#include "zu_field.h"
#include "zu_mem.h"
#include "zu_memarray.h"
#include "zu_profile.h"
#include "zu_render.h"
#include "zu_screen.h"
#include "zu_str.h"
#include "zu_sys.h"

namespace {
// Zero but for the welding size, which is 1.0 until something sets it.
constexpr teng3d initialstate()
{
    teng3d e{};
    e.weldingsize = 1.0f;
    return e;
}
} // namespace

// The single pipeline state shared by set-up, frame and drawing code. The initialiser is a
// constant expression, so the welding size is in place before any static constructor runs. The
// expected order of calls is install, begin3d, faces, end3d, flush, and uninstall at the end.
teng3d ptr_teng3d = initialstate();
// Install resets this record and uninstall leaves it alone. The accessors at the end of the file
// work without a pipeline.
teng3dcol3dinfo ptr_teng3dcol3dinfo;

#define ZU_ENG3D_SOURCE "sources/zu_eng3d"

// --- Render modes -----------------------------------------------------------------------

const int32_t zu_render_flag[ZU_RENDER_NBMODE] = {2, 2, 0, 2, 2, 2, 2, 0, 2, 2, 2, 2, 0,
                                                  2, 2, 2, 2, 0, 2, 0, 2, 2, 2, 2, 0, 2};

// The index is the mode number, so the order must match zu_render_flag and the short names. For
// instance "mapbinary" is 17, where the flag is 0, and "mapalpha" is 18, where it is 2.
const char *const zu_render_modename[ZU_RENDER_NBMODE] = {
    "null",       "wire",       "flat",       "flattrans",     "flatadd",     "flatsub", "flatmul",
    "gour",       "gourtrans",  "gouradd",    "goursub",       "gourmul",     "map",     "maptrans",
    "mapadd",     "mapsub",     "mapmul",     "mapbinary",     "mapalpha",    "gourmap", "gourmaptrans",
    "gourmapadd", "gourmapsub", "gourmapmul", "gourmapbinary", "gourmapalpha"};

const char *const zu_render_modeshortname[ZU_RENDER_NBMODE] = {
    "nl", "wr", "f",  "ft", "fa", "fs", "fu", "g",   "gt",  "ga",  "gs",  "gu",  "m",
    "mt", "ma", "ms", "mu", "mb", "mh", "gm", "gmt", "gma", "gms", "gmu", "gmb", "gmh"};

// Scans the table from the front and returns the index, which is the mode number itself. A null or
// unknown name gives -1, so callers must test the result before using it as an index.
static int findmode(const char *const *names, const char *name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < ZU_RENDER_NBMODE; i++)
        if (zu_str_cmpcase(names[i], name) == 0) return i;
    return -1;
}

// Both lookups lead to the same numbering: "mapalpha" here and "mh" below each give 18.
int zu_render_getmodefromname(const char *name) { return findmode(zu_render_modename, name); }
int zu_render_getmodefromshortname(const char *name) { return findmode(zu_render_modeshortname, name); }

namespace {

int clampto(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A mode byte outside the table is bucketed like the blended modes.
inline bool blended(int mode) { return mode >= ZU_RENDER_NBMODE || (zu_render_flag[mode] & 2) != 0; }

// The hardware entry points and the software rasteriser's, in table order.
void fillbackend(bool hardware)
{
    // The braces fill the members by position, so both lists must follow the declaration order of
    // teng3dbackend. Two entries of the same signature could trade places without a compile error.
    teng3dbackend &b = ptr_teng3d.backend;
    if (hardware) {
        b = {zu_driver_render3dstart,  zu_driver_render3dstop, zu_driver_render3dshader, zu_driver_render3dbegin,
             zu_driver_render3dvertex, zu_driver_render3dend,  zu_driver_screenflush3d,  zu_driver_render3dclearscreen};
    } else {
        b = {zu_render_start,         zu_render_stop,       zu_render_polygonshader, zu_render_polygonbegin,
             zu_render_polygonvertex, zu_render_polygonend, zu_render_flush,         zu_render_clearscreen};
    }
}

// Must run after each change of the field of view or the vertical clip edges, as it derives from
// both. The clip edges are inclusive, hence the +1, and half the field of view is rounded up: 2048
// gives 1024, the value install uses directly.
void computegenericfov(void)
{
    float height = (float)((ptr_teng3d.clipymax + 1) - ptr_teng3d.clipymin);
    ptr_teng3d.genericfov = 2.0f * zu_eng3d_getftan((ptr_teng3d.fov + 1) >> 1) / height;
}

// Returns the points to their pool first, then the face, since the face holds the only way to its
// points. A caller walking a list must read face->next before calling.
void freeface(teng3dface *face)
{
    for (teng3dpoint *p = face->firstpoint; p != nullptr;) {
        teng3dpoint *next = p->next;
        zu_memarray_dealloc(ptr_teng3d.pointpool, p);
        p = next;
    }
    zu_memarray_dealloc(ptr_teng3d.facepool, face);
}

// Adds at the head, so a list is walked in reverse order of arrival: faces pushed as A, B, C come
// back as C, B, A.
inline void push(teng3dface *&list, teng3dface *face)
{
    face->next = list;
    list = face;
}

// Draws one channel and counts its triangles.
void drawchannel(teng3dface *face, int channel)
{
    zu_eng3d_draw3d(face, channel);
    // A convex polygon of n points counts as n - 2 triangles, so a five-point face adds 3.
    zu_profile_addelementcount(4, face->nbpoint - 2);
}

// Draws the face complete, channel after channel. Counter 3 goes up once per face while counter 4
// goes up per channel: a four-point face with two channels adds 1 and 4.
void drawallchannels(teng3dface *face)
{
    for (int c = 0; c < face->nbchannel && c < ZU_ENG3D_NBCHANNEL; c++)
        drawchannel(face, c);
    zu_profile_addelementcount(3, 1);
}

// A pool whose producer found too few cells grows by a quarter.
void growpool(zu_tmemarray *&pool, int32_t &shortflag, int cellsize)
{
    // The old pool is freed, not copied, so no cell may be in use. zu_eng3d_begin3d calls this
    // right after it has made sure that both pools are empty.
    if (!shortflag) return;
    // Read before the pool is freed. A total of 4000 cells becomes 5000.
    int total = zu_memarray_getnbtotalcell(pool);
    zu_memarray_free(pool);
    pool = zu_memarray_new(cellsize, total + total / 4);
    shortflag = 0;
}

} // namespace

// --- Install ---------------------------------------------------------------------------

int zu_eng3d_install(int flags, int facebuffer)
{
    // Needs the screen to exist, since buffer and sizes are read from it. The flags the caller
    // asks for are cut down to what the driver reports before the backend is chosen. The return
    // value is 0 in both outcomes; zu_eng3d_isinstalled tells whether a pipeline is up.
    teng3d &e = ptr_teng3d;
    if (e.installed) {
        zu_sys_assert("Error, eng3d is allready installed!", ZU_ENG3D_SOURCE, __LINE__);
        return 0;
    }
    e.flags = flags;
    ptr_teng3dcol3dinfo = teng3dcol3dinfo{};
    e.screenbuffer = (uint16_t *)zu_screen_getbuffer();
    e.flags |= ZU_ENG3D_CLIPVALID;
    e.installed = 1;
    // Debug print lines start at the top of a fresh pipeline, whatever the
    // last one printed before it was taken down unflushed.
    e.debuglinecursor = 0;

    int width = zu_screen_getsizex(), height = zu_screen_getsizey();
    // Integer edges are inclusive and float edges end one past the last pixel: a width of 640
    // gives clipxmax 639 and fclipxmax 640.0.
    e.clipxmin = 0, e.clipxmax = width - 1, e.clipymin = 0, e.clipymax = height - 1;
    e.fclipxmin = 0.0f, e.fclipxmax = (float)width, e.fclipymin = 0.0f, e.fclipymax = (float)height;
    e.screenbytes = width * height * 2;
    e.zfar = 32767, e.fzfar = 32767.0f;
    e.pitch = width * 2;
    e.screenwidth = width;
    e.centrex = (float)(width >> 1), e.centrey = (float)(height >> 1);
    e.fov = 2048;
    e.genericfov = 2.0f * zu_eng3d_getftan(1024) / (float)height;

    // Comes before everything that reads the hardware flag, so the rest of the set-up sees the
    // final choice.
    if (zu_driver_extgetint(1) != 1) e.flags &= ~ZU_ENG3D_HARDWARE;

    e.bucket = (teng3dface **)zu_mem_clearalloc(ZU_ENG3D_NBBUCKET * (int)sizeof(teng3dface *));
    // Marks the range of used buckets as empty; the first blended face then pulls both ends to its
    // own index.
    e.bucketlow = ZU_ENG3D_BUCKETLOWEMPTY, e.buckethigh = ZU_ENG3D_BUCKETHIGHEMPTY;
    zu_render_zbufferinstall();

    bool hardware = (e.flags & ZU_ENG3D_HARDWARE) != 0;
    if (!hardware) {
        e.flags &= ~(ZU_ENG3D_CHANNELPASS | ZU_ENG3D_HARDWARESTATICGEOM | ZU_ENG3D_HARDWAREDYNAMICGEOM);
        int w = e.clipxmax - e.clipxmin + 1, h = e.clipymax - e.clipymin + 1;
        // Sized by the longer side of the full screen, 56 bytes per pixel: 640 by 480 takes 35840
        // bytes. zu_eng3d_setclipping keeps later rectangles inside the screen, so they need no
        // larger buffer.
        e.spanbuffer = zu_mem_clearalloc((w > h ? w : h) * 56);
    }
    if (e.flags & ZU_ENG3D_WIREFRAME) e.flags |= ZU_ENG3D_SINGLECHANNEL;
    if (hardware) {
        // Three outcomes: answer 3 without answer 2 selects camera space and drops the channel
        // passes, both together select the passes, and no answer 3 only drops the passes. Without
        // the passes, faces that are not blended are drawn as soon as they are added.
        bool cap2 = zu_driver_extgetint(2) == 1, cap3 = zu_driver_extgetint(3) == 1;
        if (cap3 && !cap2) {
            e.flags |= ZU_ENG3D_CAMERASPACE;
            e.flags &= ~ZU_ENG3D_CHANNELPASS;
        } else if (cap3) {
            e.flags |= ZU_ENG3D_CHANNELPASS;
        } else {
            e.flags &= ~ZU_ENG3D_CHANNELPASS;
        }
        if (zu_driver_extgetint(4) != 1) e.flags &= ~ZU_ENG3D_HARDWARESTATICGEOM;
        if (zu_driver_extgetint(6) != 1) e.flags &= ~ZU_ENG3D_HARDWAREDYNAMICGEOM;
    }
    fillbackend(hardware);

    // Also the number of queued faces at which zu_eng3d_addfacetowzlist drains its pending list.
    // The point pool allows three points per face on average; faces with more points draw on the
    // same cells.
    e.nbface = facebuffer > ZU_ENG3D_MINFACEBUFFER ? facebuffer : ZU_ENG3D_MINFACEBUFFER;
    e.pointpool = zu_memarray_new((int)sizeof(teng3dpoint), 3 * e.nbface);
    e.facepool = zu_memarray_new((int)sizeof(teng3dface), e.nbface);
    e.pointpoolshort = e.facepoolshort = 0;
    e.nesting = 0;
    e.pendinglist = e.passlista = e.passlistb = nullptr;
    e.queuedcount = 0;

    // The driver's own set-up runs last, when buckets, pools and backend are in place.
    if (zu_driver_extgetint(1) == 1 && hardware) zu_driver_render3dinstall();
    return 0;
}

int zu_eng3d_uninstall(void)
{
    teng3d &e = ptr_teng3d;
    if (!e.installed) {
        zu_sys_assert("Error, eng3d is not installed!", ZU_ENG3D_SOURCE, __LINE__);
        return 0;
    }
    // Kept in a local because the flags are cleared further down, and both the driver shutdown and
    // the span buffer depend on it.
    bool hardware = (e.flags & ZU_ENG3D_HARDWARE) != 0;
    if (zu_driver_extgetint(1) == 1 && hardware) zu_driver_render3duninstall();
    zu_mem_dealloc(e.bucket);
    e.bucket = nullptr;
    zu_render_zbufferuninstall();
    // Only the software branch of install allocates this buffer.
    if (!hardware) zu_mem_dealloc(e.spanbuffer);
    e.spanbuffer = nullptr;
    zu_memarray_free(e.pointpool);
    zu_memarray_free(e.facepool);
    e.pointpool = nullptr, e.facepool = nullptr;
    e.pointpoolshort = e.facepoolshort = 0;
    e.pendinglist = e.passlista = e.passlistb = nullptr;
    e.nesting = 0;
    // Leaves null entry points behind. The frame, flush and clear calls test installed before they
    // reach for the table.
    e.backend = teng3dbackend{};
    zu_material3d_freecachedtexturememory();
    e.installed = 0;
    e.flags = 0;
    return 0;
}

int zu_eng3d_isinstalled(void) { return ptr_teng3d.installed ? 1 : 0; }
int zu_eng3d_isdisplaying(void) { return ptr_teng3d.nesting > 0 ? 1 : 0; }
int zu_eng3d_getflag(void) { return ptr_teng3d.flags; }

int zu_eng3d_switchtowireframe(void)
{
    // Takes effect only on an installed software pipeline. The return value is 0 either way, so
    // zu_eng3d_getflag is the means to see whether the switch took.
    if (ptr_teng3d.installed && !(ptr_teng3d.flags & ZU_ENG3D_HARDWARE)) ptr_teng3d.flags |= ZU_ENG3D_WIREFRAME;
    return 0;
}

int zu_eng3d_switchtozbuffer(void)
{
    if (ptr_teng3d.installed && !(ptr_teng3d.flags & ZU_ENG3D_HARDWARE)) ptr_teng3d.flags &= ~ZU_ENG3D_WIREFRAME;
    return 0;
}

// Takes inclusive pixel edges and the far distance, and recomputes all that depends on them. Faces
// already in buckets keep their index, so a new zfar inside an open frame would mix two depth
// scales.
int zu_eng3d_setclipping(int xmin, int xmax, int ymin, int ymax, int zfar)
{
    teng3d &e = ptr_teng3d;
    int width = zu_screen_getsizex(), height = zu_screen_getsizey();
    xmin = xmin > 0 ? xmin : 0;
    ymin = ymin > 0 ? ymin : 0;
    if (xmax >= width) xmax = width - 1;
    if (ymax >= height) ymax = height - 1;
    // Judged before the second round of clamping, which would hide an off-screen rectangle. On a
    // 640-wide screen, 700 to 800 becomes 700 to 639 here and is marked invalid; only afterwards
    // is xmin pulled to 639, so the stored edges still lie on the screen.
    if (ymin <= ymax && xmin <= xmax)
        e.flags |= ZU_ENG3D_CLIPVALID;
    else
        e.flags &= ~ZU_ENG3D_CLIPVALID;
    xmax = xmax > 0 ? xmax : 0;
    ymax = ymax > 0 ? ymax : 0;
    xmin = xmin < width - 1 ? xmin : width - 1;
    ymin = ymin < height - 1 ? ymin : height - 1;
    e.clipxmin = xmin, e.clipxmax = xmax, e.clipymin = ymin, e.clipymax = ymax;
    e.centrex = (float)((xmin + xmax) >> 1);
    e.centrey = (float)((ymin + ymax) >> 1);
    e.fclipxmin = (float)xmin, e.fclipxmax = (float)xmax + 1.0f;
    e.fclipymin = (float)ymin, e.fclipymax = (float)ymax + 1.0f;
    // Reads the clip edges from the state, so it has to follow their assignment.
    computegenericfov();
    // The limit is 32767 << 8, the largest distance the shift of at most 8 below can bring into
    // bucket range.
    if ((float)zfar > 8388352.0f) zfar = 8388352;
    if (zfar < 1) zfar = 1;
    int shift = 0;
    // Finds the smallest shift that brings zfar down to 32767 or less. For 100000 the bounds 32767
    // and 65534 are too small and 131068 holds, so the shift is 2 and the far plane falls in
    // bucket 25000.
    while (shift < 8 && zfar > (32767 << shift))
        shift++;
    e.bucketshift = shift;
    e.zfar = zfar, e.fzfar = (float)zfar;
    return 0;
}

int zu_eng3d_getclippingxmin(void) { return ptr_teng3d.clipxmin; }
int zu_eng3d_getclippingxmax(void) { return ptr_teng3d.clipxmax; }
int zu_eng3d_getclippingymin(void) { return ptr_teng3d.clipymin; }
int zu_eng3d_getclippingymax(void) { return ptr_teng3d.clipymax; }
int zu_eng3d_getclippingzmax(void) { return ptr_teng3d.zfar; }

int zu_eng3d_setfov(int fov)
{
    // Values outside 256 to 3000 are pulled to the nearer end without a report, so zu_eng3d_getfov
    // may return something other than what was passed.
    ptr_teng3d.fov = clampto(fov, 256, 3000);
    computegenericfov();
    return 0;
}

int zu_eng3d_getfov(void) { return ptr_teng3d.fov; }
float zu_eng3d_getgenericfov(void) { return ptr_teng3d.genericfov; }

int zu_eng3d_setbackgroundcolor(int red, int green, int blue)
{
    ptr_teng3d.backgroundred = clampto(red, 0, 255);
    ptr_teng3d.backgroundgreen = clampto(green, 0, 255);
    ptr_teng3d.backgroundblue = clampto(blue, 0, 255);
    return 0;
}

int zu_eng3d_getbackgroundcolor(int32_t *red, int32_t *green, int32_t *blue)
{
    // Null outputs are skipped, so a caller can ask for a single component.
    if (red != nullptr) *red = ptr_teng3d.backgroundred;
    if (green != nullptr) *green = ptr_teng3d.backgroundgreen;
    if (blue != nullptr) *blue = ptr_teng3d.backgroundblue;
    return 0;
}

// Keeps the size in two places, as a float in the state and as text in 1/256 steps in the system
// field: 1.5 is stored as 384, and the upper limit 256.0 as 65536.
int zu_eng3d_setweldingsize(float size)
{
    tstr text;
    // NaN is taken as below range: the option must hold a number.
    if (!(size >= 0.0f)) {
        ptr_teng3d.weldingsize = 0.0f;
        zu_str_copy(text, "0");
    } else if (size > 256.0f) {
        ptr_teng3d.weldingsize = 256.0f;
        zu_str_copy(text, "65536");
    } else {
        ptr_teng3d.weldingsize = size;
        zu_str_inttodec(text, zu_ftoi(size * 256.0f));
    }
    zu_field_setnamedkeyvalue(zu_sys_getfield(), "importer_weldingsize", text);
    return 0;
}

// Not a plain read: the stored key wins over the value in the state and goes back through the
// setter, which rewrites both. A missing key gives -1, a negative size, so the result is 0 and the
// key then exists as "0".
float zu_eng3d_getweldingsize(void)
{
    zu_tfield *field = zu_sys_getfield();
    int value = zu_field_getnamedkeyvalue(field, "importer_weldingsize") != nullptr
                    ? zu_field_getnamedkeyint(field, "importer_weldingsize", -1)
                    : -1;
    zu_eng3d_setweldingsize((float)value / 256.0f);
    return ptr_teng3d.weldingsize;
}

// Render coordinates span 256 units across the screen whatever its size: pixel 320 of 640 gives
// 128, and the inverse below turns 128 back into 320.
float zu_eng3d_convertscreentorenderx(float x) { return x * 256.0f / (float)zu_screen_getsizex(); }
float zu_eng3d_convertscreentorendery(float y) { return y * 256.0f / (float)zu_screen_getsizey(); }
float zu_eng3d_convertrendertoscreenx(float x) { return (float)zu_screen_getsizex() * x / 256.0f; }
float zu_eng3d_convertrendertoscreeny(float y) { return (float)zu_screen_getsizey() * y / 256.0f; }

// --- Frame and face buffer ----------------------------------------------------------------

int zu_eng3d_begin3d(void)
{
    teng3d &e = ptr_teng3d;
    if (!e.installed) return 0;
    // Only the outermost call opens the frame. Nested calls just raise the count, and each needs
    // its own zu_eng3d_end3d.
    if (++e.nesting != 1) return 0;
    zu_profile_beginelementtime(10);
    e.pendinglist = e.passlista = e.passlistb = nullptr;
    // The test skips the loop while the range is still marked empty. Otherwise only the buckets
    // used since the last reset are cleared, not the whole array.
    if (e.bucketlow <= e.buckethigh)
        for (int i = e.bucketlow; i <= e.buckethigh; i++)
            e.bucket[i] = nullptr;
    e.bucketlow = ZU_ENG3D_BUCKETLOWEMPTY, e.buckethigh = ZU_ENG3D_BUCKETHIGHEMPTY;
    e.queuedcount = 0;
    // A finished frame has returned its cells, so any still in use are left over from faces that
    // were not freed. The pool is taken back whole and the leak reported. The lists and buckets
    // were emptied above, so they hold no pointer into it.
    if (zu_memarray_getnbusedcell(e.pointpool) != 0) {
        zu_memarray_reinit(e.pointpool);
        zu_sys_assert("Error detected, eng3d pointglobal not empty!", ZU_ENG3D_SOURCE, __LINE__);
    }
    if (zu_memarray_getnbusedcell(e.facepool) != 0) {
        zu_memarray_reinit(e.facepool);
        zu_sys_assert("Error detected, eng3d faceglobal not empty!", ZU_ENG3D_SOURCE, __LINE__);
    }
    growpool(e.pointpool, e.pointpoolshort, (int)sizeof(teng3dpoint));
    growpool(e.facepool, e.facepoolshort, (int)sizeof(teng3dface));
    zu_profile_endelementtime(10);
    // Timer 7 stays open across the whole frame and is closed by zu_eng3d_end3d.
    zu_profile_beginelementtime(7);
    e.backend.start();
    return 0;
}

// Takes over the face: it is drawn and freed either here or later, so the caller must not touch it
// afterwards. A null face or a missing pipeline returns before that. Blended faces wait in depth
// buckets, others wait for channel passes or are drawn at once.
void zu_eng3d_addfacetowzlist(teng3dface *face, int key)
{
    teng3d &e = ptr_teng3d;
    if (face == nullptr || !e.installed) return;
    // Channel 0 alone decides the route; the modes of further channels are not looked at.
    if (blended(face->rendermode[0])) {
        // Keys below 1 count as 1, which keeps the index from going negative. With a shift of 2,
        // key 100000 goes to bucket 25000.
        int index = (key > 1 ? key : 1) >> e.bucketshift;
        // Keys at or past the far plane stay in the farthest bucket.
        if (index >= ZU_ENG3D_NBBUCKET) index = ZU_ENG3D_NBBUCKET - 1;
        push(e.bucket[index], face);
        if (index < e.bucketlow) e.bucketlow = index;
        if (index > e.buckethigh) e.buckethigh = index;
    } else if (e.flags & ZU_ENG3D_CHANNELPASS) {
        // A face with one channel has no later pass to wait for, so it skips the queue and the
        // count.
        if (face->nbchannel <= 1) {
            drawchannel(face, 0);
            zu_profile_addelementcount(3, 1);
            freeface(face);
            return;
        }
        push(e.pendinglist, face);
    } else {
        drawallchannels(face);
        freeface(face);
        return;
    }
    // Counts bucketed and pending faces together, but the update drains only the pending list;
    // bucketed faces hold their cells until the frame ends.
    if (++e.queuedcount >= e.nbface) {
        zu_eng3d_update3d();
        e.queuedcount = 0;
    }
}

// Sends one channel of the face to the backend as shader, begin, one vertex call per point, end.
// The number given to begin is nbpoint, so it must agree with the length of the point list.
void zu_eng3d_draw3d(teng3dface *face, int c)
{
    teng3d &e = ptr_teng3d;
    if (face == nullptr || c < 0 || c >= ZU_ENG3D_NBCHANNEL) return;
    zu_profile_beginelementtime(8);
    int mode = face->rendermode[c];
    const uint8_t *colour = face->color[c];
    e.backend.shader(face->material[c], colour[0], mode, 1);
    e.backend.begin(face->nbpoint);
    // Flat and plain mapped modes, along with null and wire, take one colour for the whole
    // channel. The remaining modes multiply it with the colour of each point.
    bool channelcolour = mode <= ZU_RENDER_FLATMUL || (mode >= ZU_RENDER_MAP && mode <= ZU_RENDER_MAPALPHA);
    bool cameraspace = (e.flags & (ZU_ENG3D_CAMERASPACE | ZU_ENG3D_CHANNELPASS)) != 0;
    float cr = colour[1], cg = colour[2], cb = colour[3];
    for (teng3dpoint *p = face->firstpoint; p != nullptr; p = p->next) {
        float r, g, b;
        if (channelcolour) {
            // Unless camera space or channel passes are on, the colour is scaled by the point's z:
            // a z of 1/512 gives a factor of 128, so red 200 is sent as 25600.
            float k = cameraspace ? 1.0f : p->z * 65536.0f;
            r = cameraspace ? cr : cr * k, g = cameraspace ? cg : cg * k, b = cameraspace ? cb : cb * k;
        } else {
            // A channel value of 256 would be neutral: point red 128 with channel red 128 gives
            // 64.
            r = p->red * cr / 256.0f, g = p->green * cg / 256.0f, b = p->blue * cb / 256.0f;
        }
        e.backend.vertex(p->x, p->y, p->z, r, g, b, p->u[c], p->v[c]);
    }
    e.backend.end();
    zu_profile_endelementtime(8);
}

int zu_eng3d_update3d(void)
{
    teng3d &e = ptr_teng3d;
    teng3dface *list = e.pendinglist;
    // Detached first, so the state no longer names faces that are about to be freed.
    e.pendinglist = nullptr;
    if (list == nullptr) return 0;
    if (!(e.flags & ZU_ENG3D_HARDWARE)) {
        for (teng3dface *f = list; f != nullptr;) {
            teng3dface *next = f->next;
            drawallchannels(f);
            freeface(f);
            f = next;
        }
        return 0;
    }
    // Channel c of every face still holding one; each pass pushes the faces
    // with a further channel on the other list.
    teng3dface **target[4] = {&e.passlista, &e.passlistb, &e.passlista, nullptr};
    // Each round draws one channel for all remaining faces, which keeps a channel's faces
    // together. Survivors go to list a, then b, then a again; round 3 has no target and ends the
    // loop.
    for (int c = 0; c < 4 && list != nullptr; c++) {
        for (teng3dface *f = list; f != nullptr;) {
            teng3dface *next = f->next;
            drawchannel(f, c);
            if (c == 0) zu_profile_addelementcount(3, 1);
            // A face is kept only while it has a further channel. One with three channels is moved
            // after rounds 0 and 1, then drawn and freed in round 2.
            if (target[c] != nullptr && f->nbchannel > c + 1)
                push(*target[c], f);
            else
                freeface(f);
            f = next;
        }
        if (target[c] == nullptr) break;
        // Taken out and cleared before the next round, because a list serves again as target two
        // rounds later and must then be empty.
        list = *target[c];
        *target[c] = nullptr;
    }
    return 0;
}

int zu_eng3d_end3d(void)
{
    teng3d &e = ptr_teng3d;
    if (!e.installed) return 0;
    if (--e.nesting < 0) {
        // Nothing was opened: the buckets still name the faces of the last
        // frame, already drawn and freed.
        e.nesting = 0;
        zu_sys_assert("Error, zu_eng3d::start3d() was not called!", ZU_ENG3D_SOURCE, __LINE__);
        return 0;
    }
    if (e.nesting > 0) return 0;
    // Pending faces go first, so blended ones are laid over them.
    zu_eng3d_update3d();
    // Runs from the highest bucket to the lowest, that is from far to near, so each blended face
    // is drawn over what lies behind it. Within a bucket the face added last is drawn first.
    for (int i = e.buckethigh; i >= e.bucketlow; i--) {
        for (teng3dface *f = e.bucket[i]; f != nullptr;) {
            teng3dface *next = f->next;
            drawallchannels(f);
            freeface(f);
            f = next;
        }
        e.bucket[i] = nullptr;
    }
    e.backend.stop();
    zu_profile_endelementtime(7);
    return 0;
}

// Presents the finished frame. A frame still open is reported, but the flush goes on.
int zu_eng3d_flush(void)
{
    teng3d &e = ptr_teng3d;
    if (!e.installed) return 0;
    if (e.nesting > 0) zu_sys_assert("Error, zu_eng3d::end3d() was not called!", ZU_ENG3D_SOURCE, __LINE__);
    if (zu_profile_isenabled()) {
        // The hardware display needs an open frame for its drawing and gets one of its own here;
        // the software display draws without one.
        if (e.flags & ZU_ENG3D_HARDWARE) {
            zu_profile_lock();
            zu_eng3d_begin3d();
            zu_profile_display3d();
            zu_eng3d_end3d();
            zu_profile_unlock();
        } else {
            zu_profile_fastdisplay3d();
        }
    }
    // Cleared only after the figures were shown. The flush timed below therefore counts towards
    // the next round.
    zu_profile_clear();
    zu_profile_beginelementtime(10);
    e.backend.flush();
    zu_profile_endelementtime(10);
    e.debuglinecursor = 0;
    return 0;
}

int zu_eng3d_clearscreen(void)
{
    teng3d &e = ptr_teng3d;
    if (!e.installed) return 0;
    zu_profile_beginelementtime(10);
    // Software depth values are reset as a separate step, ahead of the clear that goes through the
    // backend table.
    if (!(e.flags & ZU_ENG3D_HARDWARE)) zu_render_zbufferreset();
    e.backend.clearscreen();
    zu_profile_endelementtime(10);
    return 0;
}

int zu_eng3d_screencapture(uint16_t *buffer, int width, int height)
{
    if (buffer == nullptr || width <= 0 || height <= 0) return 0;
    // Capture and the two material calls below have no entry in the backend table, so each picks
    // its side by the hardware flag.
    if (ptr_teng3d.flags & ZU_ENG3D_HARDWARE)
        zu_driver_render3dscreencapture(buffer, width, height);
    else
        zu_render_screencapture(buffer, width, height);
    return 0;
}

int zu_eng3d_updatematerial(zu_tmaterial3d *material, uint16_t *picture, int width, int height)
{
    if (material == nullptr) return 0;
    // Picture and size reach only the driver; the software side gets the material alone.
    if (ptr_teng3d.flags & ZU_ENG3D_HARDWARE)
        zu_driver_render3dupdatematerial(material, picture, width, height);
    else
        zu_render_updatematerial(material);
    return 0;
}

int zu_eng3d_screentomaterial(zu_tmaterial3d *material)
{
    if (material == nullptr) return 0;
    if (ptr_teng3d.flags & ZU_ENG3D_HARDWARE)
        zu_driver_render3dscreentomaterial(material);
    else
        zu_render_screentomaterial(material);
    return 0;
}

// --- Collision result record -------------------------------------------------------------

int zu_eng3d_getcol3dtype(void) { return ptr_teng3dcol3dinfo.type; }
// The setters of this record store what they are given, without range checks, and return 0.
int zu_eng3d_setcol3dtype(int type)
{
    ptr_teng3dcol3dinfo.type = type;
    return 0;
}
int zu_eng3d_getcol3dactor(void) { return ptr_teng3dcol3dinfo.actor; }
int zu_eng3d_setcol3dactor(int actor)
{
    ptr_teng3dcol3dinfo.actor = actor;
    return 0;
}
int zu_eng3d_getcol3deventbox(void) { return ptr_teng3dcol3dinfo.eventbox; }
int zu_eng3d_setcol3deventbox(int eventbox)
{
    ptr_teng3dcol3dinfo.eventbox = eventbox;
    return 0;
}
int zu_eng3d_getcol3dsector(void) { return ptr_teng3dcol3dinfo.sector; }
int zu_eng3d_setcol3dsector(int sector)
{
    ptr_teng3dcol3dinfo.sector = sector;
    return 0;
}
int zu_eng3d_getcol3dobj3d(void) { return ptr_teng3dcol3dinfo.obj3d; }
int zu_eng3d_setcol3dobj3d(int obj3d)
{
    ptr_teng3dcol3dinfo.obj3d = obj3d;
    return 0;
}
int zu_eng3d_getcol3dface(void) { return ptr_teng3dcol3dinfo.face; }
int zu_eng3d_setcol3dface(int face)
{
    ptr_teng3dcol3dinfo.face = face;
    return 0;
}

int zu_eng3d_getcol3dpos(float *x, float *y, float *z)
{
    // As with the background colour, a null pointer skips that axis.
    if (x != nullptr) *x = ptr_teng3dcol3dinfo.posx;
    if (y != nullptr) *y = ptr_teng3dcol3dinfo.posy;
    if (z != nullptr) *z = ptr_teng3dcol3dinfo.posz;
    return 0;
}

int zu_eng3d_setcol3dpos(float x, float y, float z)
{
    ptr_teng3dcol3dinfo.posx = x, ptr_teng3dcol3dinfo.posy = y, ptr_teng3dcol3dinfo.posz = z;
    return 0;
}

int zu_eng3d_getcol3dnorm(float *x, float *y, float *z)
{
    if (x != nullptr) *x = ptr_teng3dcol3dinfo.normx;
    if (y != nullptr) *y = ptr_teng3dcol3dinfo.normy;
    if (z != nullptr) *z = ptr_teng3dcol3dinfo.normz;
    return 0;
}

int zu_eng3d_setcol3dnorm(float x, float y, float z)
{
    // Stored as passed, without scaling to unit length; a caller that needs a unit normal has to
    // supply one.
    ptr_teng3dcol3dinfo.normx = x, ptr_teng3dcol3dinfo.normy = y, ptr_teng3dcol3dinfo.normz = z;
    return 0;
}
