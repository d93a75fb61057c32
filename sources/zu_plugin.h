// Velkoran Zu native plug-in registry: 16 parameter slots and the registry
// of named native callbacks.
#pragma once

#include "zu_types.h"

typedef void (*zu_tpluginfunction)(void);

struct tplugincallback {
    tstr name;
    zu_tpluginfunction function;
    tplugincallback *next;
};

struct tplugin {
    uint32_t parameter[16];
    tplugincallback *callback; // oldest first
};

extern tplugin ptr_tplugin;

void zu_plugin_install(void);
void zu_plugin_uninstall(void);
int zu_plugin_callbackgetintparameter(int index);
float zu_plugin_callbackgetfloatparameter(int index);
int32_t zu_plugin_callbackgetlongparameter(int index);
void *zu_plugin_callbackgetvoidparameter(int index);
void zu_plugin_callbacksetintparameter(int index, int value);
void zu_plugin_callbacksetfloatparameter(int index, float value);
void zu_plugin_callbacksetlongparameter(int index, int32_t value);
void zu_plugin_callbacksetvoidparameter(int index, void *value);
tplugincallback *zu_plugin_callbackinsert(const char *name, zu_tpluginfunction function);
void zu_plugin_callbackdelete(tplugincallback *entry);
void zu_plugin_callbackfree(void);
tplugincallback *zu_plugin_callbackgetindexedfunction(int index, char *name, zu_tpluginfunction *function);
tplugincallback *zu_plugin_callbackgetlastfunction(char *name, zu_tpluginfunction *function);
tplugincallback *zu_plugin_callbackgetnextfunction(tplugincallback *entry, char *name, zu_tpluginfunction *function);
tplugincallback *zu_plugin_callbackgetnamedfunction(const char *name, zu_tpluginfunction *function);
int zu_plugin_callbackrunintfunction(tplugincallback *entry);
float zu_plugin_callbackrunfloatfunction(tplugincallback *entry);
void *zu_plugin_callbackrunvoidfunction(tplugincallback *entry);
