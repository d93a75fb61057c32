// Velkoran Zu fog: stacks of flat translucent polygons drawn through the
// immediate interface: screen-wide layers, box slices and sphere shells.
// No state; called inside an open 3D frame.
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_teng3dmatrix;

int zu_fog_ginstall(zu_twex *wexclass);
int zu_fog_display(int count, int alpha, int alphastep, int depth, int depthstep, int red, int green, int blue);
int zu_fog_displayboxx(zu_teng3dmatrix *matrix, float x, float y, float z, float hx, float hy, float hz, int count,
                       int alpha, int red, int green, int blue);
int zu_fog_displayboxy(zu_teng3dmatrix *matrix, float x, float y, float z, float hx, float hy, float hz, int count,
                       int alpha, int red, int green, int blue);
int zu_fog_displayboxz(zu_teng3dmatrix *matrix, float x, float y, float z, float hx, float hy, float hz, int count,
                       int alpha, int red, int green, int blue);
int zu_fog_displaysphere(zu_teng3dmatrix *matrix, float x, float y, float z, float radius, int count, int alpha,
                         int segments, int red, int green, int blue);
