// Velkoran Zu kernel. So far: the kernel's state record and the registry
// of script plug-ins.
#pragma once

#include "zu_types.h"

struct zu_twex;

struct tvelkoran {
    tstr name;
    tstr startupdirectory;
    // The loaded script plug-ins in insertion order; null while none.
    int32_t nbplugin;
    zu_twex **plugin;
};

extern tvelkoran ptr_tvelkoran;

int zu_velkoran_ginstall(zu_twex *wexclass);
zu_twex *zu_velkoran_loadwex(void);
void zu_velkoran_insertplugin(zu_twex *wexclass);
void zu_velkoran_deleteplugin(int index);
int zu_velkoran_getnbplugin(void);
zu_twex *zu_velkoran_getindexedplugin(int index);
zu_twex *zu_velkoran_getnamedplugin(const char *name);
void zu_velkoran_pluginload(void);
int zu_velkoran_pluginclose(void);
int zu_velkoran_pluginlaunch(const char *label, int32_t *d, float *f, void **a);
