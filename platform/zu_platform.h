// The device stand-in: what the device implementation of the driver expects
// of the platform, on SDL2 and POSIX. Only platform/ includes SDL; the engine
// sees this interface alone.
#pragma once

#include <cstddef>
#include <cstdint>

// Memory mapped below 4 GiB, zero-filled, or null when none is left.
void *zu_platform_maplow(size_t size);
void zu_platform_unmaplow(void *address, size_t size);

// Runs entry(argument) on a new thread whose stack lies below 4 GiB and
// waits for it; returns what entry returned, or -1 when no thread could be
// made. The process's own main thread only does this.
int zu_platform_runthread(int (*entry)(void *), void *argument, size_t stacksize);

// Starts entry(argument) on a detached thread with a stack below 4 GiB.
// Returns 0, or -1 when no thread could be made.
int zu_platform_startthread(void (*entry)(void *), void *argument, size_t stacksize);

// The machine name (uname), at most size - 1 characters.
void zu_platform_machinename(char *name, size_t size);
