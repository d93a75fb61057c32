// Velkoran Zu driver: the device implementation, on the platform layer.
#include "zu_driver.h"

#include "zu_sys.h"
#include "../platform/zu_platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/time.h>
#include <time.h>

tdriver ptr_tdriver;

namespace {

// Each system block carries its mapped size in front of the data; 16 bytes
// keep the data 16-byte aligned.
const size_t SYSHEADER = 16;

} // namespace

int zu_driver_install(int value) { return value; }
int zu_driver_uninstall(int value) { return value; }
int zu_driver_ginstalldriver(int value) { return value; }

int zu_driver_startdriver(const char *)
{
    memset(&ptr_tdriver, 0, sizeof ptr_tdriver);
    ptr_tdriver.timer = 14;
    return 0;
}

int zu_driver_stopdriver(void) { return 0; }

const char *zu_driver_getexecutablefilename(void) { return ptr_tdriver.executablefilename; }

void zu_driver_exit(void)
{
    fflush(stdout);
    exit(0);
}

void zu_driver_exception(void)
{
    fflush(stdout);
    abort();
}

void *zu_driver_memalloc(uint32_t size)
{
    if (size == 0) return nullptr;
    uint8_t *p = static_cast<uint8_t *>(zu_platform_maplow(size + SYSHEADER));
    if (p == nullptr) return nullptr;
    memcpy(p, &size, sizeof size);
    return p + SYSHEADER;
}

void zu_driver_memdealloc(void *block)
{
    if (block == nullptr) return;
    uint8_t *p = static_cast<uint8_t *>(block) - SYSHEADER;
    uint32_t size;
    memcpy(&size, p, sizeof size);
    zu_platform_unmaplow(p, size + SYSHEADER);
}

void *zu_driver_memrealloc(void *block, uint32_t size)
{
    if (block == nullptr) return zu_driver_memalloc(size);
    if (size == 0) {
        zu_driver_memdealloc(block);
        return nullptr;
    }
    uint32_t old;
    memcpy(&old, static_cast<uint8_t *>(block) - SYSHEADER, sizeof old);
    void *p = zu_driver_memalloc(size);
    if (p == nullptr) return nullptr;
    memcpy(p, block, old < size ? old : size);
    zu_driver_memdealloc(block);
    return p;
}

void zu_driver_printconsol(const char *text)
{
    puts(text == nullptr ? "" : text);
    fflush(stdout);
}

void zu_driver_messagebox(const char *text) { zu_driver_printconsol(text); }

void zu_driver_inputconsol(const char *, char *buffer)
{
    if (buffer != nullptr) buffer[0] = 0;
}

int zu_driver_isconsolemode(void) { return ptr_tdriver.consolemode; }

int zu_driver_gettimer(void) { return ptr_tdriver.timer; }

int zu_driver_getfasttimer(void)
{
    if (zu_sys_getdebugmode() <= 0) return 0;
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (int)((uint32_t)tv.tv_sec * 1000000u + (uint32_t)tv.tv_usec);
}

void zu_driver_sleep(int ms)
{
    if (ms <= 0) return;
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = (long)(ms % 1000) * 1000000L;
    nanosleep(&ts, nullptr);
}

int zu_driver_dspfill(void *, int, int) { return 0; }
int zu_driver_dspmove(const void *, void *, int) { return 0; }
