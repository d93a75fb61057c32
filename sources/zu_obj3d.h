// Velkoran Zu mesh objects: so far the fields of the record, its faces and
// face corners that face emission reads, in the record's order. The rest
// of the record and its operations come with the scene modules.
#pragma once

#include "zu_types.h"

struct zu_tscn3d;

// Flags word (tobj3dflags), the bits face emission uses.
#define ZU_OBJ3D_LOD 0x200
#define ZU_OBJ3D_CLIPZ 0x2000
#define ZU_OBJ3D_DISPLAY 0x8000
#define ZU_OBJ3D_FASTGEOM 0x200000

struct tobj3dface {
    int32_t flags; // 1 two-sided, 2 blended
    uint16_t nbpoint;
    uint8_t nbchannel;
    uint8_t effectchannel;
    uint16_t smoothgroup;
    uint8_t rendermode[4];
    uint8_t color[4][4]; // alpha, red, green, blue
    int32_t key;         // depth key, written each frame
    int32_t firstpoint;
    int32_t material[4];
};

struct tobj3dpointface {
    int32_t point;
    uint8_t color[4];        // baked: alpha, red, green, blue
    uint8_t dynamiccolor[4]; // rewritten each frame
    float u[4];
    float v[4];
};
static_assert(sizeof(tobj3dpointface) == 44, "face corner is 44 bytes");

struct zu_tobj3d {
    int32_t flags;
    zu_tscn3d *scene;
    int32_t counter;
    int32_t nbpoint; // object-space points (x, y, z each)
    float *point;
    float *camerapoints;    // camera x, y, z per point
    float *projectedpoints; // screen x, screen y, camera depth per point
    int32_t nbpointface;
    tobj3dpointface *pointface;
};
