// Velkoran Zu joystick state: four devices of four axes and 64 buttons,
// written by the device's input pump (the accelerometer is device 0, axis
// 0) and read by every module.
#pragma once

#include "zu_types.h"

struct zu_twex;

#define ZU_JOYSTICK_NBDEVICE 4
#define ZU_JOYSTICK_NBAXIS 4
#define ZU_JOYSTICK_NBBUTTON 64
#define ZU_JOYSTICK_NBVIRTUALBUTTON 88

struct tjoystickaxis {
    int16_t x;
    int16_t y;
    int16_t z;
};

struct tjoystickdevice {
    tjoystickaxis axis[ZU_JOYSTICK_NBAXIS];
    uint8_t button[ZU_JOYSTICK_NBBUTTON];
};

struct tjoystick {
    tjoystickdevice device[ZU_JOYSTICK_NBDEVICE];
};

extern tjoystick ptr_tjoystick;

int zu_joystick_ginstall(zu_twex *wexclass);
int zu_joystick_getdeltax(int deviceindex, int axisindex);
int zu_joystick_getdeltay(int deviceindex, int axisindex);
int zu_joystick_getdeltaz(int deviceindex, int axisindex);
void zu_joystick_setdeltax(int deviceindex, int axisindex, int deltax);
void zu_joystick_setdeltay(int deviceindex, int axisindex, int deltay);
void zu_joystick_setdeltaz(int deviceindex, int axisindex, int deltaz);
int zu_joystick_getbutton(int deviceindex, int button);
void zu_joystick_setbutton(int deviceindex, int button, int value);
