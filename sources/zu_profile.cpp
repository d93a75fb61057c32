// Velkoran Zu frame profiler.
#include "zu_profile.h"

#include "zu_driver.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_sys.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

// Measures where a frame's time goes and counts events, in a growing array of elements addressed
// by index. During a frame, code brackets work with begin and end or sets counts and strings,
// which changes the running values only. zu_profile_clear closes the frame: it works out the
// derived elements, now and then copies the running values to the shown ones, and starts the next
// span. Readers and display strings use the shown values, so the figures hold still between
// copies. Recording needs the enable flag set and no lock held.
tprofile ptr_tprofile;

namespace {

struct elementdef {
    const char *name;
    int type;
};

// A row's position is its element index, since install inserts the rows in order into an empty
// array. The ZU_PROFILE_ index constants must follow the same order; a row added or moved here
// without them would send values to the wrong element.
const elementdef elementdefs[] = {
    {"Fasttimer", ZU_PROFILE_COUNT},
    {"Timer", ZU_PROFILE_COUNT},
    {"Fps", ZU_PROFILE_COUNT},
    {"Nb facefan", ZU_PROFILE_COUNT},
    {"Nb triangle", ZU_PROFILE_COUNT},
    {"Transform", ZU_PROFILE_TIME},
    {"Light", ZU_PROFILE_TIME},
    {"Render", ZU_PROFILE_TIME},
    {"Raster", ZU_PROFILE_TIME},
    {"Base", ZU_PROFILE_TIME},
    {"Flush", ZU_PROFILE_TIME},
    {"Nb collision", ZU_PROFILE_COUNT},
    {"Nb colprimitive", ZU_PROFILE_COUNT},
    {"Nb colfailed", ZU_PROFILE_COUNT},
    {"Collision", ZU_PROFILE_TIME},
    {"Shadow", ZU_PROFILE_TIME},
    {"Shadow primitive", ZU_PROFILE_COUNT},
    {"Other", ZU_PROFILE_TIME},
    {"Sector", ZU_PROFILE_COUNT},
    {"Wex instructions", ZU_PROFILE_COUNT},
    {"Sound voices", ZU_PROFILE_COUNT},
    {"Memory", ZU_PROFILE_COUNT},
    {"Campos", ZU_PROFILE_STRING},
};

// Gives null for an index out of range or after uninstall, which turns the public calls into
// no-ops. The pointer must not be kept across an insertion, because the array may move.
tprofileelement *element(int index)
{
    if (ptr_tprofile.element == nullptr || index < 0 || index >= ptr_tprofile.nbelement) return nullptr;
    return &ptr_tprofile.element[index];
}

bool recording() { return (ptr_tprofile.flags & 1) != 0 && ptr_tprofile.lockcount <= 0; }

bool debugging() { return zu_sys_getdebugmode() != 0; }

// The script machine's executed-instruction count, read and reset each
// frame; the language's install hands it over.
struct {
    // Both pointers stay null until the language's install sets them, so they are tested before
    // use.
    zu_tprofilecount get;
    void (*reset)(void);
} counter;

void report(const char *text, int index)
{
    char message[160];
    snprintf(message, sizeof message, "%s%d", text, index);
    zu_sys_assert(message, __FILE__, __LINE__);
}

void copyname(char *to, const char *from)
{
    // A null text becomes an empty one, and longer texts are cut to leave room for the terminator.
    // The destination must hold ZU_PROFILE_NAMESIZE bytes.
    if (from == nullptr) from = "";
    size_t n = strnlen(from, ZU_PROFILE_NAMESIZE - 1);
    memcpy(to, from, n);
    to[n] = 0;
}

int shownspan()
{
    tprofileelement *e = element(ZU_PROFILE_FASTTIMER);
    return e == nullptr ? 0 : e->shownvalue;
}

} // namespace

void zu_profile_setinstructioncounter(zu_tprofilecount get, void (*reset)(void))
{
    counter.get = get;
    counter.reset = reset;
}

void zu_profile_install(void)
{
    // Zeroed flags and lock count mean the profiler starts disabled and unlocked.
    memset(&ptr_tprofile, 0, sizeof ptr_tprofile);
    for (const elementdef &d : elementdefs)
        zu_profile_insertelement(d.name, d.type);
    zu_profile_clear();
}

void zu_profile_uninstall(void)
{
    zu_mem_dealloc(ptr_tprofile.element);
    ptr_tprofile.element = nullptr;
    // With a count of zero, index lookups fail and zu_profile_clear returns early, so calls after
    // uninstall do nothing.
    ptr_tprofile.nbelement = 0;
}

void zu_profile_enable(void) { ptr_tprofile.flags |= 1; }
void zu_profile_disable(void) { ptr_tprofile.flags &= ~1; }
int zu_profile_isenabled(void) { return ptr_tprofile.flags & 1; }

void zu_profile_lock(void) { ptr_tprofile.lockcount++; }

void zu_profile_unlock(void)
{
    // Locks nest: after two locks, one unlock leaves the count at 1 and recording stays off. An
    // unlock too many would reach -1 and is set back to 0, so that the next lock still counts.
    if (--ptr_tprofile.lockcount >= 0) return;
    ptr_tprofile.lockcount = 0;
    if (debugging()) zu_sys_assert("zu_profile_unlock(): Error, profile not locked!", __FILE__, __LINE__);
}

void zu_profile_insertelement(const char *name, int type)
{
    int n = ptr_tprofile.nbelement;
    ptr_tprofile.element =
        static_cast<tprofileelement *>(zu_mem_realloc(ptr_tprofile.element, (n + 1) * (int)sizeof(tprofileelement)));
    tprofileelement &e = ptr_tprofile.element[n];
    // The grown part of the block has no defined content, so the flags, start and values must be
    // cleared before the element is used.
    memset(&e, 0, sizeof e);
    copyname(e.name, name);
    e.type = type;
    ptr_tprofile.nbelement = n + 1;
}

int zu_profile_getnbelement(void) { return ptr_tprofile.nbelement; }

char *zu_profile_getelementname(int index)
{
    tprofileelement *e = element(index);
    // Points into the element array, so it holds only until the next insertion or uninstall.
    return e == nullptr ? nullptr : e->name;
}

int zu_profile_getelementtype(int index)
{
    tprofileelement *e = element(index);
    return e == nullptr ? 0 : e->type;
}

int zu_profile_getelementvalue(int index)
{
    tprofileelement *e = element(index);
    return e == nullptr ? 0 : e->shownvalue;
}

int zu_profile_getnamedelement(const char *name)
{
    if (name == nullptr) return 0;
    // The first match in insertion order wins, ignoring case. A null or unknown name gives 0,
    // which is also the first element's index.
    for (int i = 0; i < ptr_tprofile.nbelement; i++)
        if (strcasecmp(ptr_tprofile.element[i].name, name) == 0) return i;
    return 0;
}

void zu_profile_beginelementtime(int index)
{
    tprofileelement *e = element(index);
    if (e == nullptr) return;
    // While disabled or locked, only the started mark is kept up to date and the clock is not
    // read.
    if (!recording()) {
        e->flags |= 1;
        return;
    }
    if ((e->flags & 1) && debugging())
        report("zu_profile_beginelementtime() error (time profiling allready started) in element: ", index);
    e->flags |= 1;
    e->start = zu_driver_getfasttimer();
}

void zu_profile_endelementtime(int index)
{
    tprofileelement *e = element(index);
    if (e == nullptr) return;
    if (!recording()) {
        e->flags &= ~1;
        return;
    }
    if (!(e->flags & 1) && debugging()) report("zu_profile_endelementtime() error, element not started: ", index);
    e->flags &= ~1;
    // Adds to the value, so an element timed several times in one frame shows the total.
    e->value += zu_driver_getfasttimer() - e->start;
    // The enclosing timings move forward by the inner span, so that a nested
    // time counts once, in the innermost element.
    for (int i = 0; i < ptr_tprofile.nbelement; i++) {
        tprofileelement &o = ptr_tprofile.element[i];
        // Example: an outer timing starts at 100 and an inner one runs from 130 to 150. The inner
        // gets 20 and the outer start moves to 120, so ending the outer at 200 gives 80; together
        // they make the 100 that really passed. Without the shift the sum would exceed the frame
        // span.
        if (i != index && o.type == ZU_PROFILE_TIME && (o.flags & 1)) o.start += zu_driver_getfasttimer() - e->start;
    }
}

void zu_profile_addelementcount(int index, int n)
{
    tprofileelement *e = element(index);
    if (e != nullptr && n >= 0 && recording()) e->value += n;
}

void zu_profile_setelementcount(int index, int n)
{
    tprofileelement *e = element(index);
    if (e != nullptr && recording()) e->value = n;
}

void zu_profile_setelementstring(int index, const char *text)
{
    tprofileelement *e = element(index);
    if (e != nullptr && recording()) copyname(e->string, text);
}

void zu_profile_clear(void)
{
    // The count test ensures that the fixed indices used below, up to ZU_PROFILE_MEMORY, exist.
    if (!recording() || ptr_tprofile.nbelement <= ZU_PROFILE_MEMORY) return;
    tprofileelement *el = ptr_tprofile.element;
    int n = ptr_tprofile.nbelement;
    el[ZU_PROFILE_WEXINSTRUCTIONS].value = counter.get != nullptr ? counter.get() : 0;
    int span = zu_driver_getfasttimer() - el[ZU_PROFILE_FASTTIMER].start;
    el[ZU_PROFILE_FASTTIMER].value = span;
    int timer = zu_driver_gettimer();
    el[ZU_PROFILE_TIMER].value = timer;
    el[ZU_PROFILE_FPS].value = zu_ftoi(1000.0f / (float)timer);
    // Other is itself a time element, so it must be zero before the sum or it would be counted in
    // it.
    el[ZU_PROFILE_OTHER].value = 0;
    int sum = 0;
    for (int i = 0; i < n; i++) {
        if (el[i].type != ZU_PROFILE_TIME) continue;
        sum += el[i].value;
        if ((el[i].flags & 1) && debugging()) {
            el[i].flags &= ~1;
            report("zu_profile_clear() error (time profiling not ended) in element: ", i);
        }
    }
    // The part of the span no element claimed: a span of 1000 with 700 timed leaves 300.
    el[ZU_PROFILE_OTHER].value = span - sum;
    ptr_tprofile.milliseconds += zu_sys_gettimer();
    // Publishes once more than 255 has built up: with 16 added per frame, the 16th frame reaches
    // 256. The rest is dropped, not carried over. What gets shown is this one frame, not an
    // average.
    if (ptr_tprofile.milliseconds > 255) {
        ptr_tprofile.milliseconds = 0;
        int voices = 0;
        for (int v = 0; v < 16; v++)
            if (zu_driver_soundgetstate(v) != 0) voices++;
        el[ZU_PROFILE_SOUNDVOICES].value = voices;
        ptr_tprofile.snapshotcounter = (ptr_tprofile.snapshotcounter + 1) & 15;
        // The counter runs from 0 to 15 and wraps, so memory use is sampled at every 16th
        // publication.
        if (ptr_tprofile.snapshotcounter == 0) el[ZU_PROFILE_MEMORY].value = (int)zu_lowmem_getused();
        for (int i = 0; i < n; i++) {
            if (el[i].type == ZU_PROFILE_STRING)
                memcpy(el[i].shownstring, el[i].string, ZU_PROFILE_NAMESIZE);
            else
                el[i].shownvalue = el[i].value;
        }
    }
    for (int i = 0; i < n; i++)
        if (i != ZU_PROFILE_MEMORY) el[i].value = 0;
    if (counter.reset != nullptr) counter.reset();
    // Read last, so the bookkeeping above does not count towards the next frame's span.
    el[ZU_PROFILE_FASTTIMER].start = zu_driver_getfasttimer();
}

// Writes one element as text. out must hold ZU_STRSIZE bytes and is left empty for a bad index or
// a disabled profiler; a lock does not matter here.
void zu_profile_generatedisplaystring(int index, char *out)
{
    if (out == nullptr) return;
    out[0] = 0;
    tprofileelement *e = element(index);
    if (e == nullptr || !(ptr_tprofile.flags & 1)) return;
    tprofileelement *span = element(ZU_PROFILE_FASTTIMER);
    if (span != nullptr) span->value = zu_driver_getfasttimer() - span->start;
    int f = shownspan();
    switch (e->type) {
    case ZU_PROFILE_STRING:
        snprintf(out, ZU_STRSIZE, "%s: %s", e->name, e->shownstring);
        break;
    case ZU_PROFILE_TIME:
        // The percentage is taken of the shown frame span, published along with the element: 250
        // of 1000 prints as 25.00000%. Before the first publication the span is 0, and this branch
        // avoids dividing by it.
        if (f == 0)
            snprintf(out, ZU_STRSIZE, "%s: %d (0%%)", e->name, e->shownvalue);
        else
            snprintf(out, ZU_STRSIZE, "%s: %d (%.5f%%)", e->name, e->shownvalue, e->shownvalue * 100.0 / f);
        break;
    default:
        snprintf(out, ZU_STRSIZE, "%s: %d", e->name, e->shownvalue);
        break;
    }
}
