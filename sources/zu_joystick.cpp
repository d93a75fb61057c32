// Velkoran Zu joystick state.
#include "zu_joystick.h"

#include "zu_mouse.h"

// Keeps axis and button values in one shared global and gives bounds-checked access to them.
// Clamping and the dead zone are applied when an axis is written, so a read returns the stored
// value as it is. Button numbers from 64 up have no storage of their own: they are views of the
// axis directions, so setting one changes an axis, and setting an axis changes what they read.
tjoystick ptr_tjoystick;

namespace {

bool inrange(int device, int axis)
{
    return device >= 0 && device < ZU_JOYSTICK_NBDEVICE && axis >= 0 && axis < ZU_JOYSTICK_NBAXIS;
}

// Axis values live in -255..255 and read 0 inside the dead zone.
int16_t axisvalue(int v)
{
    if (v < -255) v = -255;
    if (v > 255) v = 255;
    // Both ends belong to the dead zone: 31 and -31 become 0, while 32 stays 32.
    if (v >= -31 && v <= 31) v = 0;
    return (int16_t)v;
}

int readaxis(int device, int axis, int component)
{
    if (!inrange(device, axis)) return 0;
    const tjoystickaxis &a = ptr_tjoystick.device[device].axis[axis];
    int v = component == 0 ? a.x : component == 1 ? a.y : a.z;
    // Reading has a side effect: a nonzero value calls zu_mouse_resetpower, a centred or
    // out-of-range axis does not.
    if (v != 0) zu_mouse_resetpower();
    return v;
}

void writeaxis(int device, int axis, int component, int value)
{
    if (!inrange(device, axis)) return;
    tjoystickaxis &a = ptr_tjoystick.device[device].axis[axis];
    int16_t v = axisvalue(value);
    if (component == 0)
        a.x = v;
    else if (component == 1)
        a.y = v;
    else
        a.z = v;
}

} // namespace

int zu_joystick_getdeltax(int deviceindex, int axisindex) { return readaxis(deviceindex, axisindex, 0); }
int zu_joystick_getdeltay(int deviceindex, int axisindex) { return readaxis(deviceindex, axisindex, 1); }
int zu_joystick_getdeltaz(int deviceindex, int axisindex) { return readaxis(deviceindex, axisindex, 2); }
void zu_joystick_setdeltax(int deviceindex, int axisindex, int deltax) { writeaxis(deviceindex, axisindex, 0, deltax); }
void zu_joystick_setdeltay(int deviceindex, int axisindex, int deltay) { writeaxis(deviceindex, axisindex, 1, deltay); }
void zu_joystick_setdeltaz(int deviceindex, int axisindex, int deltaz) { writeaxis(deviceindex, axisindex, 2, deltaz); }

int zu_joystick_getbutton(int deviceindex, int button)
{
    if (deviceindex < 0 || deviceindex >= ZU_JOYSTICK_NBDEVICE || button < 0 || button >= ZU_JOYSTICK_NBVIRTUALBUTTON)
        return 0;
    int v;
    if (button < ZU_JOYSTICK_NBBUTTON) {
        v = ptr_tjoystick.device[deviceindex].button[button];
    } else {
        // Six directions per axis: up, down, left, right, top, bottom.
        int axis = (button - ZU_JOYSTICK_NBBUTTON) / 6, direction = (button - ZU_JOYSTICK_NBBUTTON) % 6;
        // Button 73 gives axis (73 - 64) / 6 = 1 and direction 3, right: a positive x is returned,
        // a negative one reads 0.
        int a = readaxis(deviceindex, axis, direction / 2 == 0 ? 1 : direction / 2 == 1 ? 0 : 2);
        bool negative = direction % 2 == 0;
        v = negative ? (a <= 0 ? -a : 0) : (a >= 0 ? a : 0);
    }
    if (v != 0) zu_mouse_resetpower();
    return v;
}

void zu_joystick_setbutton(int deviceindex, int button, int value)
{
    if (deviceindex < 0 || deviceindex >= ZU_JOYSTICK_NBDEVICE || button < 0 || button >= ZU_JOYSTICK_NBVIRTUALBUTTON)
        return;
    if (button < ZU_JOYSTICK_NBBUTTON) {
        ptr_tjoystick.device[deviceindex].button[button] = (uint8_t)(value < 0 ? 0 : value > 3 ? 1 : value);
        return;
    }
    // Clamped before the negation below, so even the lowest int cannot overflow.
    if (value < -255) value = -255;
    if (value > 255) value = 255;
    int axis = (button - ZU_JOYSTICK_NBBUTTON) / 6, direction = (button - ZU_JOYSTICK_NBBUTTON) % 6;
    int component = direction / 2 == 0 ? 1 : direction / 2 == 1 ? 0 : 2;
    // Opposite directions share one component: 200 on button 64 stores y = -200, and a later 0 on
    // button 65 clears it.
    writeaxis(deviceindex, axis, component, direction % 2 == 0 ? -value : value);
}
