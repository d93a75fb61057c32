// Velkoran Zu 3D pipeline: the per-frame face pipeline with its depth
// buckets and back-end table, the render modes, the collision result
// record, and the 3D math every moving part of the engine uses (angles and
// tables, 3x3 and 4x4 matrices, position-quaternion records, vectors,
// splines, distances, point-array kernels, visibility tests).
//
// Sources: zu_eng3d.cpp (state, set-up, frame, render modes, collision
// record), zu_eng3d_math.cpp (tables, matrices, quaternions, vectors,
// splines), zu_eng3d_geometry.cpp (distances, projections, visibility),
// zu_eng3d_points.cpp (point kernels), zu_eng3d_script.cpp (bindings).
#pragma once

#include "zu_driver_transform.h"
#include "zu_types.h"

struct zu_twex;
struct zu_tmaterial3d;
struct zu_tmemarray;
struct zu_tobj3d;

// Flags word (teng3dflags).
#define ZU_ENG3D_CLIPVALID 0x1
#define ZU_ENG3D_WIREFRAME 0x2
#define ZU_ENG3D_SINGLECHANNEL 0x4
#define ZU_ENG3D_HIGHQUALITY 0x8
#define ZU_ENG3D_SHRINKTEXTURE 0x10
#define ZU_ENG3D_NOMIPMAP 0x20
#define ZU_ENG3D_HARDWARE 0x40
#define ZU_ENG3D_CAMERASPACE 0x80
#define ZU_ENG3D_CHANNELPASS 0x100
#define ZU_ENG3D_HARDWARESTATICGEOM 0x200
#define ZU_ENG3D_HARDWAREDYNAMICGEOM 0x400

#define ZU_ENG3D_NBBUCKET 32767
#define ZU_ENG3D_NBCLIPPOINT 262
#define ZU_ENG3D_NBCHANNEL 4
#define ZU_ENG3D_MINFACEBUFFER 90
// The empty used-bucket range.
#define ZU_ENG3D_BUCKETLOWEMPTY 1073741823
#define ZU_ENG3D_BUCKETHIGHEMPTY (-1073741824)

// Render modes (trendermode), 0..25.
#define ZU_RENDER_NBMODE 26
enum {
    ZU_RENDER_NULL,
    ZU_RENDER_WIRE,
    ZU_RENDER_FLAT,
    ZU_RENDER_FLATTRANS,
    ZU_RENDER_FLATADD,
    ZU_RENDER_FLATSUB,
    ZU_RENDER_FLATMUL,
    ZU_RENDER_GOUR,
    ZU_RENDER_GOURTRANS,
    ZU_RENDER_GOURADD,
    ZU_RENDER_GOURSUB,
    ZU_RENDER_GOURMUL,
    ZU_RENDER_MAP,
    ZU_RENDER_MAPTRANS,
    ZU_RENDER_MAPADD,
    ZU_RENDER_MAPSUB,
    ZU_RENDER_MAPMUL,
    ZU_RENDER_MAPBINARY,
    ZU_RENDER_MAPALPHA,
    ZU_RENDER_GOURMAP,
    ZU_RENDER_GOURMAPTRANS,
    ZU_RENDER_GOURMAPADD,
    ZU_RENDER_GOURMAPSUB,
    ZU_RENDER_GOURMAPMUL,
    ZU_RENDER_GOURMAPBINARY,
    ZU_RENDER_GOURMAPALPHA
};
typedef uint8_t trendermode;

// Bit 2: the mode is queued in depth buckets and drawn far to near.
extern const int32_t zu_render_flag[ZU_RENDER_NBMODE];
extern const char *const zu_render_modename[ZU_RENDER_NBMODE];
extern const char *const zu_render_modeshortname[ZU_RENDER_NBMODE];
// Mode of a long or short name, case ignored; -1 for a name not listed.
int zu_render_getmodefromname(const char *name);
int zu_render_getmodefromshortname(const char *name);

// One vertex of a queued face: screen x, y, 1 / z and attributes x 65536 / z
// for the software renderer; camera x, y, z, plain colour and texture units
// with flags 0x80 or 0x100.
struct teng3dpoint {
    float x, y, z;
    float red, green, blue;
    float u[ZU_ENG3D_NBCHANNEL];
    float v[ZU_ENG3D_NBCHANNEL];
    teng3dpoint *next;
};

// One queued polygon.
struct teng3dface {
    int32_t flags; // 1 two-sided, 2 blended
    uint16_t nbpoint;
    uint16_t nbchannel;
    trendermode rendermode[ZU_ENG3D_NBCHANNEL];
    uint8_t color[ZU_ENG3D_NBCHANNEL][4]; // alpha, red, green, blue
    zu_tmaterial3d *material[ZU_ENG3D_NBCHANNEL];
    teng3dpoint *firstpoint;
    teng3dface *next;
};

// The eight entry points of the installed renderer.
struct teng3dbackend {
    void (*start)(void);
    void (*stop)(void);
    void (*shader)(zu_tmaterial3d *material, int alpha, int rendermode, int flag);
    void (*begin)(int nbpoint);
    void (*vertex)(float x, float y, float z, float red, float green, float blue, float u, float v);
    void (*end)(void);
    int (*flush)(void);
    void (*clearscreen)(void);
};

struct teng3d {
    int32_t installed;
    int32_t flags;
    int32_t nesting; // open zu_eng3d_begin3d calls
    float weldingsize;
    uint16_t *screenbuffer;
    int32_t screenbytes;
    int32_t clipxmin;
    float fclipxmin;
    int32_t clipxmax;
    float fclipxmax; // x max + 1
    int32_t clipymin;
    float fclipymin;
    int32_t clipymax;
    float fclipymax; // y max + 1
    int32_t zfar;
    float fzfar;
    float centrex, centrey;
    int32_t pitch; // bytes per screen row
    int32_t screenwidth;
    int32_t fov;      // angle units
    float genericfov; // size of one pixel at depth 1
    teng3dface *pendinglist;
    teng3dface *passlista;
    teng3dface *passlistb;
    int32_t bucketshift;
    int32_t bucketlow, buckethigh;
    teng3dface **bucket; // ZU_ENG3D_NBBUCKET heads
    void *spanbuffer;    // software back end only
    int32_t backgroundred, backgroundgreen, backgroundblue;
    teng3dbackend backend;
    int32_t nbface; // face-buffer size
    int32_t queuedcount;
    zu_tmemarray *pointpool;
    int32_t pointpoolshort;
    zu_tmemarray *facepool;
    int32_t facepoolshort;
    int32_t immediatecount;
    teng3dpoint clipbuffera[ZU_ENG3D_NBCLIPPOINT];
    teng3dpoint clipbufferb[ZU_ENG3D_NBCLIPPOINT];
    int32_t nbloadedmaterial;
    zu_tmaterial3d *loadedmaterial;
    // Texture cache settings.
    tstr texturecachedirectory;
    int32_t texturecachetype[8];
    int32_t texturecachefullsize;
    int32_t texturecachememoryflag;
    void *texturecachememory;
    int32_t debuglinecursor; // y offset of the next fast-print line
};

extern teng3d ptr_teng3d;

// The last collision result.
struct teng3dcol3dinfo {
    int32_t type; // 1 world face, 2 event box, 3 actor, 5 scene face
    int32_t actor;
    int32_t eventbox;
    int32_t sector;
    int32_t obj3d;
    int32_t face;
    float posx, posy, posz;
    float normx, normy, normz;
};
static_assert(sizeof(teng3dcol3dinfo) == 48, "collision record is twelve words");

extern teng3dcol3dinfo ptr_teng3dcol3dinfo;

// 3x3 matrix, row-major; points are column vectors.
struct zu_teng3dmatrix {
    float cell[9];
};
// 4x4 matrix, row-major; translation in cells 12, 13, 14.
struct zu_teng3dmatrix4 {
    float cell[16];
};
// Position (cells 0..2) and quaternion x, y, z, w (cells 3..6), or three
// angles in cells 3..5 in the posang form.
struct zu_teng3dquatern {
    float cell[7];
};

// Lookup tables (angles: 8192 units per turn).
extern float zu_eng3d_fcos[8192];
extern float zu_eng3d_fsin[8192];
extern float zu_eng3d_ftan[4096];
extern int32_t zu_eng3d_arcsin[4097];
extern int32_t zu_eng3d_arccos[4097];
extern int32_t zu_eng3d_arctan1[2049];
extern int32_t zu_eng3d_arctan2[961];
extern int32_t zu_eng3d_arctan3[257];
extern float zu_eng3d_sqrt0[257];
extern float zu_eng3d_sqrt1[257];
extern float zu_eng3d_sqrt2[257];
extern float zu_eng3d_sqrt3[257];

int zu_eng3d_ginstall(zu_twex *wexclass);

// Pipeline state and set-up.
int zu_eng3d_install(int flags, int facebuffer);
int zu_eng3d_uninstall(void);
int zu_eng3d_isinstalled(void);
int zu_eng3d_isdisplaying(void);
int zu_eng3d_getflag(void);
int zu_eng3d_switchtowireframe(void);
int zu_eng3d_switchtozbuffer(void);
int zu_eng3d_setclipping(int xmin, int xmax, int ymin, int ymax, int zfar);
int zu_eng3d_getclippingxmin(void);
int zu_eng3d_getclippingxmax(void);
int zu_eng3d_getclippingymin(void);
int zu_eng3d_getclippingymax(void);
int zu_eng3d_getclippingzmax(void);
int zu_eng3d_setfov(int fov);
int zu_eng3d_getfov(void);
float zu_eng3d_getgenericfov(void);
int zu_eng3d_setbackgroundcolor(int red, int green, int blue);
int zu_eng3d_getbackgroundcolor(int32_t *red, int32_t *green, int32_t *blue);
// Also writes size x 256 into the option importer_weldingsize.
int zu_eng3d_setweldingsize(float size);
float zu_eng3d_getweldingsize(void);
float zu_eng3d_convertscreentorenderx(float x);
float zu_eng3d_convertscreentorendery(float y);
float zu_eng3d_convertrendertoscreenx(float x);
float zu_eng3d_convertrendertoscreeny(float y);

// Frame and face buffer.
int zu_eng3d_begin3d(void);
int zu_eng3d_end3d(void);
int zu_eng3d_update3d(void);
void zu_eng3d_addfacetowzlist(teng3dface *face, int key);
void zu_eng3d_draw3d(teng3dface *face, int channel);
int zu_eng3d_flush(void);
int zu_eng3d_clearscreen(void);
int zu_eng3d_screencapture(uint16_t *buffer, int width, int height);
int zu_eng3d_updatematerial(zu_tmaterial3d *material, uint16_t *picture, int width, int height);
int zu_eng3d_screentomaterial(zu_tmaterial3d *material);

// Collision result record.
int zu_eng3d_getcol3dtype(void);
int zu_eng3d_setcol3dtype(int type);
int zu_eng3d_getcol3dactor(void);
int zu_eng3d_setcol3dactor(int actor);
int zu_eng3d_getcol3deventbox(void);
int zu_eng3d_setcol3deventbox(int eventbox);
int zu_eng3d_getcol3dsector(void);
int zu_eng3d_setcol3dsector(int sector);
int zu_eng3d_getcol3dobj3d(void);
int zu_eng3d_setcol3dobj3d(int obj3d);
int zu_eng3d_getcol3dface(void);
int zu_eng3d_setcol3dface(int face);
int zu_eng3d_getcol3dpos(float *x, float *y, float *z);
int zu_eng3d_setcol3dpos(float x, float y, float z);
int zu_eng3d_getcol3dnorm(float *x, float *y, float *z);
int zu_eng3d_setcol3dnorm(float x, float y, float z);

// Angles and lookup tables.
float zu_eng3d_getfcos(int angle);
float zu_eng3d_getfsin(int angle);
float zu_eng3d_getftan(int angle);
int zu_eng3d_getarcsin(float x);
int zu_eng3d_getarccos(float x);
int zu_eng3d_getarctan(float x);
float zu_eng3d_fastsqrt(float x);
float zu_eng3d_fastmodulo(float a, float b);
float zu_eng3d_fabsolute(float x);
int zu_eng3d_iabsolute(int x);
float zu_eng3d_angtodeg(int angle);
int zu_eng3d_degtoang(float degrees);
float zu_eng3d_angtorad(int angle);
int zu_eng3d_radtoang(float radians);
float zu_eng3d_degtorad(float degrees);
float zu_eng3d_radtodeg(float radians);
int zu_eng3d_convertanimationtofps(int speed);
int zu_eng3d_convertfpstoanimation(int fps);

// 3x3 matrices and projection.
zu_teng3dmatrix *zu_eng3d_newmatrix(void);
int zu_eng3d_freematrix(zu_teng3dmatrix *m);
zu_teng3dmatrix *zu_eng3d_matrixsetidentity(zu_teng3dmatrix *m);
float zu_eng3d_matrixgetcell(zu_teng3dmatrix *m, int index);
int zu_eng3d_matrixsetcell(zu_teng3dmatrix *m, int index, float value);
int zu_eng3d_matrixcopy(zu_teng3dmatrix *source, zu_teng3dmatrix *destination);
// out = b x a; out must be a third matrix.
int zu_eng3d_mulmatrix(zu_teng3dmatrix *a, zu_teng3dmatrix *b, zu_teng3dmatrix *out);
int zu_eng3d_rotatexmatrix(zu_teng3dmatrix *m, zu_teng3dmatrix *out, int angle);
int zu_eng3d_rotateymatrix(zu_teng3dmatrix *m, zu_teng3dmatrix *out, int angle);
int zu_eng3d_rotatezmatrix(zu_teng3dmatrix *m, zu_teng3dmatrix *out, int angle);
zu_teng3dmatrix *zu_eng3d_angletomatrixxzy(zu_teng3dmatrix *m, int ax, int ay, int az);
zu_teng3dmatrix *zu_eng3d_angletomatrixyzx(zu_teng3dmatrix *m, int ax, int ay, int az);
zu_teng3dmatrix *zu_eng3d_angletomatrixzxy(zu_teng3dmatrix *m, int ax, int ay, int az);
int zu_eng3d_matrixtoanglexzy(zu_teng3dmatrix *m, int32_t *ax, int32_t *ay, int32_t *az);
int zu_eng3d_matrixtoangleyzx(zu_teng3dmatrix *m, int32_t *ax, int32_t *ay, int32_t *az);
int zu_eng3d_matrixtoanglezxy(zu_teng3dmatrix *m, int32_t *ax, int32_t *ay, int32_t *az);
int zu_eng3d_setmatrixscale(zu_teng3dmatrix *m, float sx, float sy, float sz);
int zu_eng3d_transform3d(zu_teng3dmatrix *m, float x, float y, float z, float *ox, float *oy, float *oz);
int zu_eng3d_transform2d(zu_teng3dmatrix *m, float x, float y, float z, float *sx, float *sy, float *cz, float *depth);
int zu_eng3d_convert2d(float *x, float *y, float z);
int zu_eng3d_invertconvert2d(float *x, float *y, float depth);
int zu_eng3d_convert3dtoscreen2d(float camx, float camy, float camz, zu_teng3dmatrix *m, float *x, float *y, float *z);
int zu_eng3d_rotatepoint3d(float x, float y, float z, int ax, int ay, int az, float *ox, float *oy, float *oz);
int zu_eng3d_invertcamera2d(float camx, float camy, float camz, int ax, int ay, int az, float *sx, float *sy,
                            float *depth);
int zu_eng3d_fitpos(float x, float y, float z, int ax, int ay, int unused, float distance, float *ox, float *oy,
                    float *oz);
int zu_eng3d_prepinterpolang(int32_t *a, int32_t *b);
zu_teng3dmatrix *zu_eng3d_transposmatrix(zu_teng3dmatrix *m);
zu_teng3dmatrix *zu_eng3d_invertmatrix(zu_teng3dmatrix *m);

// Position-quaternion records.
zu_teng3dquatern *zu_eng3d_quaternnew(void);
int zu_eng3d_quaternfree(zu_teng3dquatern *q);
int zu_eng3d_quaterngetpos(zu_teng3dquatern *q, float *x, float *y, float *z);
int zu_eng3d_quaternsetpos(zu_teng3dquatern *q, float x, float y, float z);
int zu_eng3d_quaterngetang(zu_teng3dquatern *q, float *x, float *y, float *z, float *w);
int zu_eng3d_quaternsetang(zu_teng3dquatern *q, float x, float y, float z, float w);
int zu_eng3d_mulquatern(zu_teng3dquatern *a, zu_teng3dquatern *b, zu_teng3dquatern *out);
int zu_eng3d_interpolquatern(zu_teng3dquatern *a, zu_teng3dquatern *b, zu_teng3dquatern *out, float t);
int zu_eng3d_interpolquaternposang(zu_teng3dquatern *a, zu_teng3dquatern *b, zu_teng3dquatern *out, float t);
int zu_eng3d_quaterntomatrix(zu_teng3dquatern *q, zu_teng3dmatrix *m);
int zu_eng3d_matrixtoquatern(zu_teng3dmatrix *m, zu_teng3dquatern *q);
int zu_eng3d_angletoquatern(zu_teng3dquatern *q, int ax, int ay, int az);

// 4x4 matrices.
zu_teng3dmatrix4 *zu_eng3d_newmatrix4(void);
int zu_eng3d_freematrix4(zu_teng3dmatrix4 *m);
int zu_eng3d_matrix4setidentity(zu_teng3dmatrix4 *m);
float zu_eng3d_matrix4getcell(zu_teng3dmatrix4 *m, int index);
int zu_eng3d_matrix4setcell(zu_teng3dmatrix4 *m, int index, float value);
int zu_eng3d_matrix4copy(zu_teng3dmatrix4 *source, zu_teng3dmatrix4 *destination);
int zu_eng3d_mulmatrix4(zu_teng3dmatrix4 *a, zu_teng3dmatrix4 *b, zu_teng3dmatrix4 *out);
int zu_eng3d_rotatexmatrix4(zu_teng3dmatrix4 *m, zu_teng3dmatrix4 *out, int angle);
int zu_eng3d_rotateymatrix4(zu_teng3dmatrix4 *m, zu_teng3dmatrix4 *out, int angle);
int zu_eng3d_rotatezmatrix4(zu_teng3dmatrix4 *m, zu_teng3dmatrix4 *out, int angle);
int zu_eng3d_translatematrix4(zu_teng3dmatrix4 *m, zu_teng3dmatrix4 *out, float x, float y, float z);
int zu_eng3d_setmatrix4pos(zu_teng3dmatrix4 *m, float x, float y, float z);
int zu_eng3d_getmatrix4pos(zu_teng3dmatrix4 *m, float *x, float *y, float *z);
int zu_eng3d_angletomatrix4xzy(zu_teng3dmatrix4 *m, int ax, int ay, int az);
int zu_eng3d_angletomatrix4yzx(zu_teng3dmatrix4 *m, int ax, int ay, int az);
int zu_eng3d_angletomatrix4zxy(zu_teng3dmatrix4 *m, int ax, int ay, int az);
int zu_eng3d_matrix4toanglexzy(zu_teng3dmatrix4 *m, int32_t *ax, int32_t *ay, int32_t *az);
int zu_eng3d_matrix4toangleyzx(zu_teng3dmatrix4 *m, int32_t *ax, int32_t *ay, int32_t *az);
int zu_eng3d_matrix4toanglezxy(zu_teng3dmatrix4 *m, int32_t *ax, int32_t *ay, int32_t *az);
int zu_eng3d_setmatrix4scale(zu_teng3dmatrix4 *m, float sx, float sy, float sz);
int zu_eng3d_matrix4transform3d(zu_teng3dmatrix4 *m, float x, float y, float z, float *ox, float *oy, float *oz);
int zu_eng3d_matrix4transform2d(zu_teng3dmatrix4 *m, float x, float y, float z, float *sx, float *sy, float *cz,
                                float *depth);
int zu_eng3d_transposmatrix4(zu_teng3dmatrix4 *m);
int zu_eng3d_invertmatrix4(zu_teng3dmatrix4 *m);
int zu_eng3d_quaterntomatrix4(zu_teng3dquatern *q, zu_teng3dmatrix4 *m);
int zu_eng3d_matrix4toquatern(zu_teng3dmatrix4 *m, zu_teng3dquatern *q);
int zu_eng3d_matrix4tomatrix(zu_teng3dmatrix4 *m, float *x, float *y, float *z, zu_teng3dmatrix *m3);
int zu_eng3d_matrixtomatrix4(float x, float y, float z, zu_teng3dmatrix *m3, zu_teng3dmatrix4 *m);

// Vectors, angles of vectors, splines and motion.
int zu_eng3d_getargument(float x, float y);
int zu_eng3d_getangdelta(float x1, float y1, float z1, float x2, float y2, float z2, int32_t *ax, int32_t *ay);
int zu_eng3d_vectortoangle(float x1, float y1, float z1, float x2, float y2, float z2, int32_t *ax, int32_t *ay);
int zu_eng3d_normaltoangle(float nx, float ny, float nz, int32_t *ax, int heading, int32_t *az);
int zu_eng3d_getangletovector(int ax, int ay, float *x, float *y, float *z);
int zu_eng3d_normalizevector(float *x, float *y, float *z);
int zu_eng3d_getcrossproduct(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                             float *nx, float *ny, float *nz);
float zu_eng3d_getscalarproduct(float x1, float y1, float z1, float x2, float y2, float z2);
float zu_eng3d_getgravity(float position, float speed, int32_t *time, float gravity, int step);
int zu_eng3d_getrebound(float *vx, float *vy, float *vz, float nx, float ny, float nz);
void zu_eng3d_facerefmap(float eyex, float eyey, float eyez, const float *p0, const float *p1, const float *p2,
                         float *uv);
void zu_eng3d_getsplinecoef(int count, const float *y, float *b, float *q, float *d);
int zu_eng3d_getspline(int count, const int32_t *frames, const float *values, int n, float *out);

// Distances and projections.
float zu_eng3d_getdistpoint(float x1, float y1, float z1, float x2, float y2, float z2);
float zu_eng3d_getdistpointline(float px, float py, float pz, float ax, float ay, float az, float bx, float by,
                                float bz);
float zu_eng3d_getdistpointsegment(float px, float py, float pz, float ax, float ay, float az, float bx, float by,
                                   float bz);
float zu_eng3d_getdistline(float a1x, float a1y, float a1z, float a2x, float a2y, float a2z, float b1x, float b1y,
                           float b1z, float b2x, float b2y, float b2z);
float zu_eng3d_getdistsegment(float a1x, float a1y, float a1z, float a2x, float a2y, float a2z, float b1x, float b1y,
                              float b1z, float b2x, float b2y, float b2z);
int zu_eng3d_projectpointtocamera3d(float camx, float camy, float camz, zu_teng3dmatrix *m, float *x, float *y,
                                    float *z);
int zu_eng3d_projectpointtocamera2d(float camx, float camy, float camz, zu_teng3dmatrix *m, float *x, float *y,
                                    float *z);
float zu_eng3d_projectpointtosegment(float *px, float *py, float *pz, float ax, float ay, float az, float bx, float by,
                                     float bz);
float zu_eng3d_projectlinetoplane(float ax, float ay, float az, float *px, float *py, float *pz, float qx, float qy,
                                  float qz, float nx, float ny, float nz);
float zu_eng3d_projectpointtoplane(float *px, float *py, float *pz, float qx, float qy, float qz, float nx, float ny,
                                   float nz);
int zu_eng3d_projectlinetoline(float ax, float ay, float az, float *bx, float *by, float *bz, float ex, float ey,
                               float ez, float *fx, float *fy, float *fz);
int zu_eng3d_projectsegmenttosegment(float ax, float ay, float az, float *bx, float *by, float *bz, float ex, float ey,
                                     float ez, float *fx, float *fy, float *fz);
int zu_eng3d_projectlinetoface(float ax, float ay, float az, float bx, float by, float bz, float *x, float *y, float *z,
                               zu_tobj3d *object, int unused);

// Point-array kernels: each runs one job in index order.
void zu_eng3d_rotatepts2d(zu_tdrivertransform *job);
void zu_eng3d_rotateblendpts2d(zu_tdrivertransform *job);
void zu_eng3d_rotatepts2dfix(zu_tdrivertransform *job);
void zu_eng3d_rotateblendpts2dfix(zu_tdrivertransform *job);
void zu_eng3d_rotatepts3d(zu_tdrivertransform *job);
void zu_eng3d_rotatepts3dfix(zu_tdrivertransform *job);
void zu_eng3d_rotateblendpts3d(zu_tdrivertransform *job);
void zu_eng3d_rotateblendpts3dfix(zu_tdrivertransform *job);
void zu_eng3d_rotatenorm3d(zu_tdrivertransform *job);
void zu_eng3d_rotateblendnorm3d(zu_tdrivertransform *job);
void zu_eng3d_morph3d(zu_tdrivertransform *job);

// Visibility results.
#define ZU_ENG3D_VISIBLE 0x4000
#define ZU_ENG3D_CLIPZ 0x2000
#define ZU_ENG3D_CLIPY 0x1000
#define ZU_ENG3D_CLIPX 0x800

// Visibility and intersection tests; the matrix may be null (no rotation).
int zu_eng3d_getspherevisibilitymin(float camx, float camy, float camz, zu_teng3dmatrix *m, float *x, float *y,
                                    float *z, float *radius);
int zu_eng3d_getspherevisibilitymax(float camx, float camy, float camz, zu_teng3dmatrix *m, float *x, float *y,
                                    float *z, float *radius);
int zu_eng3d_checkspherevisibility(float camx, float camy, float camz, zu_teng3dmatrix *m, float x, float y, float z,
                                   float radius);
int zu_eng3d_getboxvisibilitymax(float camx, float camy, float camz, zu_teng3dmatrix *m, float x, float y, float z,
                                 float hx, float hy, float hz, float *xmin, float *xmax, float *ymin, float *ymax,
                                 float *zmin, float *zmax);
int zu_eng3d_getboxvisibilitymin(float camx, float camy, float camz, zu_teng3dmatrix *m, float x, float y, float z,
                                 float hx, float hy, float hz, float *xmin, float *xmax, float *ymin, float *ymax,
                                 float *zmin, float *zmax);
int zu_eng3d_checkboxvisibility(float camx, float camy, float camz, zu_teng3dmatrix *m, float x, float y, float z,
                                float hx, float hy, float hz);
int zu_eng3d_checkspheretosphereintersection(float x1, float y1, float z1, float r1, float x2, float y2, float z2,
                                             float r2);
int zu_eng3d_checkboxtoboxintersection(float ax, float ay, float az, float ahx, float ahy, float ahz, float bx,
                                       float by, float bz, float bhx, float bhy, float bhz);
int zu_eng3d_checkspheretoboxintersection(float sx, float sy, float sz, float r, float bx, float by, float bz, float hx,
                                          float hy, float hz);

// Face emission and the clipping it shares with the immediate interface
// (zu_eng3d_emit.cpp).
struct zu_tobj3d;
struct tobj3dface;

// A corner before clipping: camera x, y and depth, screen x, y, and plain
// attributes (colour 0..255, texture units).
struct teng3dclipvertex {
    float cx, cy, z;
    float sx, sy;
    float red, green, blue;
    float u[ZU_ENG3D_NBCHANNEL];
    float v[ZU_ENG3D_NBCHANNEL];
};

// Clips a polygon against the slab 1 <= z <= far plane into software
// points; plane points interpolate camera x, y and project them, or with
// screenspace interpolate the screen position. Fills the screen box (x
// min, x max, y min, y max); returns the point count.
int zu_eng3d_clipslab(const teng3dclipvertex *in, int n, int nbchannel, int screenspace, teng3dpoint *out,
                      float box[4]);
// The same without clipping.
void zu_eng3d_clipplain(const teng3dclipvertex *in, int n, int nbchannel, teng3dpoint *out, float box[4]);
// 1 when a triangle of the polygon's fan has a negative screen cross
// product.
int zu_eng3d_frontfacing(const teng3dpoint *p, int n);
// Window test and clipping through the other buffer; 0 when the box lies
// outside, else the count of the points left at *result.
int zu_eng3d_clipwindow(teng3dpoint *in, int n, teng3dpoint *other, const float box[4], teng3dpoint **result);
// Pool points holding the clipped points, linked in order (camera space
// with flag 0x80).
teng3dpoint *zu_eng3d_emitpoints(const teng3dpoint *p, int n);
// 1 when the pools hold that many free cells; else sets the short flag.
int zu_eng3d_poolsready(int nbface, int nbpoint);
void zu_eng3d_updatematerialanim(teng3dface *face, zu_tmaterial3d *material, int counter, int channel);
void zu_eng3d_render3d(zu_tobj3d *obj3d, tobj3dface *face);
void zu_eng3d_render3dnoclip(zu_tobj3d *obj3d, tobj3dface *face);
void zu_eng3d_render4d(zu_tobj3d *obj3d, tobj3dface *face);
void zu_eng3d_render4dnoclip(zu_tobj3d *obj3d, tobj3dface *face);
