// Velkoran Zu pointer state: written by the device's input pump, read by
// every module.
#pragma once

#include "zu_types.h"

struct tmouse {
    int32_t x;
    int32_t y;
    int32_t button; // bit 0 left, bit 1 right
};

extern tmouse ptr_tmouse;

int zu_mouse_getleftbutton(void);
int zu_mouse_getrightbutton(void);
