// Velkoran Zu native plug-in registry.
#include "zu_plugin.h"

#include "zu_mem.h"
#include "zu_wex.h"

#include <cstring>
#include <strings.h>

tplugin ptr_tplugin;

namespace {

bool slotok(int index) { return index >= 0 && index < 16; }

void copyname(char *to, const char *from)
{
    if (to == nullptr) return;
    size_t n = strnlen(from, 511);
    memcpy(to, from, n);
    to[n] = 0;
}

tplugincallback *found(tplugincallback *e, char *name, zu_tpluginfunction *function)
{
    if (e != nullptr) {
        copyname(name, e->name);
        if (function != nullptr) *function = e->function;
    }
    return e;
}

// Runs a callback with the parameter slots as its arguments.
template <typename R> R runcallback(tplugincallback *entry)
{
    if (entry == nullptr || entry->function == nullptr) return R{};
    int was = zu_wex_ispluginargument();
    zu_wex_pluginargumentbegin();
    R r = reinterpret_cast<R (*)()>(entry->function)();
    if (!was) zu_wex_pluginargumentend();
    return r;
}

} // namespace

void zu_plugin_install(void) { memset(&ptr_tplugin, 0, sizeof ptr_tplugin); }

void zu_plugin_uninstall(void) { zu_plugin_callbackfree(); }

int zu_plugin_callbackgetintparameter(int index) { return slotok(index) ? (int)ptr_tplugin.parameter[index] : 0; }

float zu_plugin_callbackgetfloatparameter(int index)
{
    float f = 0.0f;
    if (slotok(index)) memcpy(&f, &ptr_tplugin.parameter[index], 4);
    return f;
}

int32_t zu_plugin_callbackgetlongparameter(int index) { return slotok(index) ? (int32_t)ptr_tplugin.parameter[index] : 0; }

void *zu_plugin_callbackgetvoidparameter(int index)
{
    return slotok(index) ? zu_ptr<void>(ptr_tplugin.parameter[index]) : nullptr;
}

void zu_plugin_callbacksetintparameter(int index, int value)
{
    if (slotok(index)) ptr_tplugin.parameter[index] = (uint32_t)value;
}

void zu_plugin_callbacksetfloatparameter(int index, float value)
{
    if (slotok(index)) memcpy(&ptr_tplugin.parameter[index], &value, 4);
}

void zu_plugin_callbacksetlongparameter(int index, int32_t value)
{
    if (slotok(index)) ptr_tplugin.parameter[index] = (uint32_t)value;
}

void zu_plugin_callbacksetvoidparameter(int index, void *value)
{
    if (slotok(index)) ptr_tplugin.parameter[index] = zu_addr32(value);
}

tplugincallback *zu_plugin_callbackinsert(const char *name, zu_tpluginfunction function)
{
    if (name == nullptr) return nullptr;
    zu_tpluginfunction f;
    tplugincallback *e = zu_plugin_callbackgetnamedfunction(name, &f);
    if (e != nullptr) {
        e->function = function;
        return e;
    }
    e = static_cast<tplugincallback *>(zu_mem_clearalloc((int)sizeof(tplugincallback)));
    copyname(e->name, name);
    e->function = function;
    tplugincallback **tail = &ptr_tplugin.callback;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = e;
    return e;
}

void zu_plugin_callbackdelete(tplugincallback *entry)
{
    for (tplugincallback **p = &ptr_tplugin.callback; *p != nullptr; p = &(*p)->next) {
        if (*p == entry) {
            *p = entry->next;
            zu_mem_dealloc(entry);
            return;
        }
    }
}

void zu_plugin_callbackfree(void)
{
    tplugincallback *e = ptr_tplugin.callback;
    while (e != nullptr) {
        tplugincallback *n = e->next;
        zu_mem_dealloc(e);
        e = n;
    }
    ptr_tplugin.callback = nullptr;
}

tplugincallback *zu_plugin_callbackgetindexedfunction(int index, char *name, zu_tpluginfunction *function)
{
    tplugincallback *e = ptr_tplugin.callback;
    for (int i = 0; e != nullptr && i < index; i++) e = e->next;
    return index < 0 ? nullptr : found(e, name, function);
}

tplugincallback *zu_plugin_callbackgetlastfunction(char *name, zu_tpluginfunction *function)
{
    tplugincallback *e = ptr_tplugin.callback;
    while (e != nullptr && e->next != nullptr) e = e->next;
    return found(e, name, function);
}

tplugincallback *zu_plugin_callbackgetnextfunction(tplugincallback *entry, char *name, zu_tpluginfunction *function)
{
    return entry == nullptr ? nullptr : found(entry->next, name, function);
}

tplugincallback *zu_plugin_callbackgetnamedfunction(const char *name, zu_tpluginfunction *function)
{
    for (tplugincallback *e = ptr_tplugin.callback; e != nullptr; e = e->next)
        if (strcasecmp(e->name, name) == 0) return found(e, nullptr, function);
    return nullptr;
}

int zu_plugin_callbackrunintfunction(tplugincallback *entry) { return runcallback<int32_t>(entry); }
float zu_plugin_callbackrunfloatfunction(tplugincallback *entry) { return runcallback<float>(entry); }

void *zu_plugin_callbackrunvoidfunction(tplugincallback *entry)
{
    return zu_ptr<void>((uint32_t)runcallback<int32_t>(entry));
}
