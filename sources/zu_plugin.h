// Velkoran Zu native plug-ins: 16 parameter slots, the registry of named
// native callbacks, and the external libraries handed the 25-word table.
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_txarray;
struct zu_texternplugin;

// A native callback: no arguments (it reads the parameter slots), one
// 32-bit result. A float function is called as one (zu_wex_callnative).
typedef void (*zu_tpluginfunction)(void);

// One registry entry, a cell of the registry; its address is its handle.
struct tplugincallback {
    zu_p32<char> name; // owned copy; null once removed
    uint32_t function;
};
static_assert(sizeof(tplugincallback) == 8, "registry entry is two words");

struct tplugin {
    uint32_t parameter[16];
    zu_txarray *callback; // dynamic free list of entries, made on first use
    zu_txarray *library;  // 4-byte library handles, in installation order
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
// Inserts the name, or replaces the function of the entry it matches (same
// first byte, the rest equal ignoring case).
tplugincallback *zu_plugin_callbackinsert(const char *name, zu_tpluginfunction function);
void zu_plugin_callbackdelete(tplugincallback *entry);
void zu_plugin_callbackremovename(tplugincallback *entry);
void zu_plugin_callbackfree(void);
int zu_plugin_callbackgetnbfunction(void);
// Walks: the entry with its name copied into a 512-byte text and its
// function; outputs cleared first.
tplugincallback *zu_plugin_callbackgetindexedfunction(int index, char *name, zu_tpluginfunction *function);
tplugincallback *zu_plugin_callbackgetnextfunction(tplugincallback *entry, char *name, zu_tpluginfunction *function);
tplugincallback *zu_plugin_callbackgetlastfunction(tplugincallback *entry, char *name, zu_tpluginfunction *function);
tplugincallback *zu_plugin_callbackgetnamedfunction(const char *name);
const char *zu_plugin_callbackgetname(tplugincallback *entry);
int zu_plugin_callbackgetindex(tplugincallback *entry);
// Runs the entry's function in plug-in argument mode.
int zu_plugin_callbackrunintfunction(tplugincallback *entry);
float zu_plugin_callbackrunfloatfunction(tplugincallback *entry);
int32_t zu_plugin_callbackrunlongfunction(tplugincallback *entry);
void *zu_plugin_callbackrunvoidfunction(tplugincallback *entry);
void *zu_plugin_installlibrary(const char *filename);
void zu_plugin_uninstalllibrary(void *library);
int zu_plugin_ginstall(zu_twex *wexclass);
// The 25 words a library is handed; word 0 (its handle) is 0.
void zu_plugin_fillexternplugin(zu_texternplugin *table);
