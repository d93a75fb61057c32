// Velkoran Zu liquids: rippling water on a grid of nodes, each a height
// and a vertical velocity, stepped once a frame by zu_liquid_manage and
// drawn by zu_liquid_display as quads with a scrolling diffuse channel and
// a reflection channel. Scripts make and own liquids; a level does not.
//
// Sources: zu_liquid.cpp (record, simulation, display),
// zu_liquid_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_tbase;
struct zu_tmaterial3d;
struct zu_twex;
struct zu_txarray;

// One node of the grid.
struct tliquidnode {
    float height; // -1..1 after the node's own update
    float velocity;
};
static_assert(sizeof(tliquidnode) == 8, "liquid node is two floats");

struct zu_tliquid {
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
    float pos[3];               // centre; y is the rest height
    int32_t sector;             // updated by manage and display
    float size[2];              // half the node spacing along x and along z
    int32_t subdiv[2];          // the grid has 2 sx + 1 by 2 sy + 1 nodes
    int32_t diffusecolor[4];    // A, R, G, B
    zu_p32<zu_tmaterial3d> diffusematerial;
    int32_t specularcolor[4]; // A (not used), R, G, B
    zu_p32<zu_tmaterial3d> specularmaterial;
    zu_p32<zu_txarray> grid; // tliquidnode cells, row by row along z; null until subdivided
    float wavesize;          // a node of height h lies at y + h x wave size
    int32_t scroll[2];       // diffuse phase units per ms
    int32_t phase[2];        // 0..0xffff
};

int zu_liquid_ginstall(zu_twex *wexclass);

zu_tliquid *zu_liquid_new(void);
// Calls the script owner's release callback, then frees the grid and the
// record.
void zu_liquid_free(zu_tliquid *liquid);
void *zu_liquid_getparentclass(zu_tliquid *liquid);
void zu_liquid_setparentclass(zu_tliquid *liquid, void *parentclass, zu_tdeleteparentclass deleteparentclass);

// A new flat grid and phases back to 0. Negative counts, or a grid whose
// bytes would not fit an int, are refused and leave the liquid as it was.
void zu_liquid_setsubdiv(zu_tliquid *liquid, int sx, int sy);
void zu_liquid_getsubdiv(zu_tliquid *liquid, int *sx, int *sy);
// The node (i, j), i in -sx..sx and j in -sy..sy; null outside the grid.
tliquidnode *zu_liquid_getnode(zu_tliquid *liquid, int i, int j);

void zu_liquid_getpos(zu_tliquid *liquid, float *x, float *y, float *z);
void zu_liquid_setpos(zu_tliquid *liquid, float x, float y, float z);
void zu_liquid_getsize(zu_tliquid *liquid, float *x, float *y);
void zu_liquid_setsize(zu_tliquid *liquid, float x, float y);
void zu_liquid_getdiffusecolor(zu_tliquid *liquid, int *a, int *r, int *g, int *b);
void zu_liquid_setdiffusecolor(zu_tliquid *liquid, int a, int r, int g, int b);
zu_tmaterial3d *zu_liquid_getdiffusematerial(zu_tliquid *liquid);
void zu_liquid_setdiffusematerial(zu_tliquid *liquid, zu_tmaterial3d *material);
void zu_liquid_getspecularcolor(zu_tliquid *liquid, int *a, int *r, int *g, int *b);
void zu_liquid_setspecularcolor(zu_tliquid *liquid, int a, int r, int g, int b);
zu_tmaterial3d *zu_liquid_getspecularmaterial(zu_tliquid *liquid);
void zu_liquid_setspecularmaterial(zu_tliquid *liquid, zu_tmaterial3d *material);
float zu_liquid_getwavesize(zu_tliquid *liquid);
void zu_liquid_setwavessize(zu_tliquid *liquid, float size);
void zu_liquid_getscroll(zu_tliquid *liquid, int *x, int *y);
void zu_liquid_setscroll(zu_tliquid *liquid, int x, int y);

// The step factor of a frame of t ms: t x 0.03 / 7, at most 0.4.
float zu_liquid_getstep(int time);
// One step of the surface, on frames where its sector was rendered and its
// box is in view. The grid's border stays where it is.
void zu_liquid_manage(zu_tliquid *liquid, zu_tbase *base);
// Queues the surface's quads when its sector was rendered this frame.
void zu_liquid_display(zu_tliquid *liquid, zu_tbase *base);
