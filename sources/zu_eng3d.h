// Velkoran Zu 3D pipeline. So far: install with its option flags, the clip
// window, field of view and background colour of the 3D view, the vertex
// welding size, the debug line cursor of the renderer's fast print, and the
// point job that mesh objects hand to the driver's geometry hooks.
#pragma once

#include "zu_types.h"

// Install flags.
#define ZU_ENG3D_WIREFRAME 0x2
#define ZU_ENG3D_SINGLECHANNEL 0x4
#define ZU_ENG3D_HIGHQUALITY 0x8
#define ZU_ENG3D_NOMIPMAP 0x20
#define ZU_ENG3D_HARDWARE 0x40
#define ZU_ENG3D_HARDWARESTATICGEOM 0x200
#define ZU_ENG3D_HARDWAREDYNAMICGEOM 0x400

struct teng3d {
    int32_t clipxmin;
    int32_t clipxmax;
    int32_t clipymin;
    int32_t clipymax;
    float zfar;
    int32_t debuglinecursor; // y offset of the next fast-print line
    int32_t installed;
    int32_t flags;
    int32_t nbface; // faces of the face buffer
    int32_t fov;    // angle units, 8192 per turn
    int32_t backgroundred;
    int32_t backgroundgreen;
    int32_t backgroundblue;
    float weldingsize;
};

extern teng3d ptr_teng3d;

int zu_eng3d_install(int flags, int nbface);
void zu_eng3d_uninstall(void);
void zu_eng3d_setclipping(int xmin, int xmax, int ymin, int ymax, float zfar);
int zu_eng3d_getclippingxmin(void);
int zu_eng3d_getclippingxmax(void);
int zu_eng3d_getclippingymin(void);
void zu_eng3d_setfov(int fov);
void zu_eng3d_setbackgroundcolor(int red, int green, int blue);
// Also writes size x 256 into the option importer_weldingsize.
void zu_eng3d_setweldingsize(float size);
float zu_eng3d_getweldingsize(void);

struct zu_teng3dmatrix;

// One point job. Scripts fill their own by offset, so the arrays (float
// triples) are 32-bit address words. For the morph kernel, source is the
// output, camera frame A, projected frame B and fov the morph factor.
struct zu_tdrivertransform {
    zu_p32<float> source;
    zu_p32<float> camera;
    zu_p32<float> projected;
    zu_p32<zu_teng3dmatrix> matrix;
    int32_t count;
    float translationx, translationy, translationz;
    float centrex, centrey;
    float one;
    float fov;
    float blend;
};
static_assert(sizeof(zu_tdrivertransform) == 52, "the point job is 13 words");
