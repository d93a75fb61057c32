// Velkoran Zu localizer: dialogue lines as subtitles and positional voices.
#include "zu_localizer.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_file.h"
#include "zu_font.h"
#include "zu_mem.h"
#include "zu_sound.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_unicode.h"
#include "zu_wex.h"
#include "zu_xarray.h"

#include <cstring>

tlocalizer ptr_tlocalizer;

namespace {

tlocalizer &g = ptr_tlocalizer;

tlocalizerentry *entry(int index)
{
    zu_txarray *list = g.entry.get();
    if (list == nullptr || index < 0 || index >= zu_xarray_getnbcell(list)) return nullptr;
    return static_cast<tlocalizerentry *>(zu_xarray_getcell(list, index, 0));
}

tlocalizersubtitle *cell(int index)
{
    zu_txarray *ring = g.ring.get();
    if (ring == nullptr) return nullptr;
    return static_cast<tlocalizersubtitle *>(zu_xarray_getcell(ring, index, 0));
}

int nextcell(int index) { return (index + 1) % ZU_LOCALIZER_NBSUBTITLE; }

bool ringempty() { return g.ring.get() == nullptr || g.read == g.write; }

// Copies at most size - 1 characters and the terminator.
void copycut(char *dst, const char *src, int size)
{
    int n = 0;
    if (src != nullptr)
        while (n < size - 1 && src[n] != 0)
            n++;
    memcpy(dst, src == nullptr ? "" : src, (size_t)n);
    dst[n] = 0;
}

// A 16-bit text's length in units: a script may hand over a text longer
// than a tunicode.
int unicodelength(const uint16_t *text)
{
    int n = 0;
    if (text != nullptr)
        while (text[n] != 0)
            n++;
    return n;
}

uint16_t *newtext(const uint16_t *text)
{
    int n = unicodelength(text);
    uint16_t *copy = static_cast<uint16_t *>(zu_mem_alloc((n + 1) * 2));
    if (n > 0) memcpy(copy, text, (size_t)n * 2);
    copy[n] = 0;
    return copy;
}

void settext(tlocalizerentry *e, const uint16_t *text)
{
    zu_mem_dealloc(e->text.get());
    zu_p32set(e->text, newtext(text));
}

// The level whose actors speak: the localizer's own, else the installed one.
zu_tbase *speakingbase() { return g.base ? g.base.get() : main_tbase; }

// How far from the camera the actor's voice is heard.
float hearingdistance(zu_tactor *)
{
    // Automats do not carry a hearing distance yet: every actor is heard
    // within the distance of an actor without automat.
    return ZU_LOCALIZER_VOICEDISTANCE;
}

// Whether the actor is one of the level's actors or live projectiles.
bool inlevel(zu_tbase *base, zu_tactor *actor)
{
    if (zu_base_getactorindex(base, actor) >= 0) return true;
    zu_txarray *list = zu_base_getprojectilexarray(base);
    if (list == nullptr) return false;
    for (void *c = zu_xarray_getptrcell(list); c != nullptr; c = zu_xarray_getnextcell(list, c))
        if (c == actor) return true;
    return false;
}

// Starts the subtitle's voice at its actor. An actor no longer in the level
// (deleted while its line waited in the ring) stays silent: its record is
// gone.
void startvoice(tlocalizersubtitle *s)
{
    zu_tbase *base = speakingbase();
    zu_tactor *actor = s->actor.get();
    if (base == nullptr || actor == nullptr || s->voice[0] == 0) return;
    if (!inlevel(base, actor)) return;
    zu_actor_playsound(base, actor, s->voice, 255, 256, hearingdistance(actor), 2);
}

void print(tlocalizersubtitle *s)
{
    if ((g.flag & ZU_LOCALIZER_FLAGTEXT) == 0) return;
    // The print wraps within a width of its own only for 0: any width
    // below 1 stands for it, not for a width narrower than every word.
    int width = g.maxsize > 0 ? g.maxsize : 0;
    zu_font_unicodeprintwrap(g.font.get(), s->text.get(), g.pos[0], g.pos[1], g.color[0], g.color[1], g.color[2],
                             g.color[3], width, g.align);
}

// The first unit of a dialogue file, when it is a byte-order mark, is no text.
int32_t textstart(int file, int size)
{
    if (size < 2) return 0;
    uint8_t b[2] = {0, 0};
    zu_file_seek(file, 0, 0);
    zu_file_read(file, b, 2);
    return zu_file_error == 0 && b[0] == 0xFF && b[1] == 0xFE ? 2 : 0;
}

// Field n of a line, empty when the line has none.
void field(uint16_t *out, const uint16_t *line, int n)
{
    if (zu_wex_unicodegetfield(out, line, n) < 0) out[0] = 0;
}

void addline(const uint16_t *line)
{
    tunicode text;
    if (zu_wex_unicodegetfield(text, line, 0) < 0) return;
    zu_txarray *list = g.entry.get();
    int index = zu_xarray_getnbcell(list);
    tlocalizerentry *e = static_cast<tlocalizerentry *>(zu_xarray_insertcellend(list));
    memset(e, 0, sizeof *e);
    e->index = index;
    tstr name;
    zu_unicode_convertstr(name, text);
    copycut(e->identifier, name, ZU_LOCALIZER_IDSIZE);
    field(text, line, 1);
    zu_unicode_convertstr(name, text);
    copycut(e->voice, name, ZU_LOCALIZER_VOICESIZE);
    field(text, line, 2);
    zu_p32set(e->text, newtext(text));
    field(text, line, 3);
    e->time = zu_unicode_dectoint(text);
}

} // namespace

int zu_localizer_install(void)
{
    // A second install starts afresh rather than losing the first one's lists.
    if (g.entry || g.ring) zu_localizer_uninstall();
    zu_str_clear(g.prefix);
    g.font.address = 0;
    g.flag = ZU_LOCALIZER_FLAGTEXT | ZU_LOCALIZER_FLAGVOICE;
    g.pos[0] = 128.0f;
    g.pos[1] = 221.0f;
    for (int32_t &c : g.color)
        c = 255;
    g.align = 1;
    g.maxsize = -1;
    g.elapsed = 0;
    g.base.address = 0;
    zu_p32set(g.entry, zu_xarray_newfastarray((int)sizeof(tlocalizerentry)));
    zu_txarray *ring = zu_xarray_newarray((int)sizeof(tlocalizersubtitle));
    zu_p32set(g.ring, ring);
    zu_xarray_insertblock(ring, 0, ZU_LOCALIZER_NBSUBTITLE);
    for (int i = 0; i < ZU_LOCALIZER_NBSUBTITLE; i++) {
        tlocalizersubtitle *s = cell(i);
        memset(s, 0, sizeof *s);
        zu_p32set(s->text, static_cast<uint16_t *>(zu_mem_clearalloc(ZU_LOCALIZER_TEXTSIZE * 2)));
    }
    return 0;
}

int zu_localizer_uninstall(void)
{
    zu_localizer_free();
    if (g.entry) zu_xarray_free(g.entry.get());
    g.entry.address = 0;
    if (zu_txarray *ring = g.ring.get()) {
        for (int i = 0; i < ZU_LOCALIZER_NBSUBTITLE; i++)
            zu_mem_dealloc(cell(i)->text.get());
        zu_xarray_free(ring);
    }
    g.ring.address = 0;
    // The queued subtitles went with the ring.
    g.read = g.write = 0;
    g.elapsed = 0;
    return 0;
}

int zu_localizer_load(const char *path)
{
    if (!g.entry || path == nullptr) return 0;
    int size = 0;
    int file = zu_file_openwhole(path, &size);
    if (file < 0) return 0;
    int32_t position = textstart(file, size);
    tunicode line;
    // Each line read moves on by at least one unit; the reader stops
    // before a last odd byte.
    while (zu_wex_unicodereadline(file, size, line, &position) == 0)
        addline(line);
    zu_file_close(file);
    return 0;
}

int zu_localizer_free(void)
{
    zu_txarray *list = g.entry.get();
    if (list == nullptr) return 0;
    for (int i = 0; i < zu_xarray_getnbcell(list); i++)
        zu_mem_dealloc(entry(i)->text.get());
    zu_xarray_deleteall(list);
    return 0;
}

int zu_localizer_getnbid(void) { return g.entry ? zu_xarray_getnbcell(g.entry.get()) : 0; }

char *zu_localizer_getidname(int index)
{
    tlocalizerentry *e = entry(index);
    return e == nullptr ? nullptr : e->identifier;
}

int zu_localizer_setidname(int index, const char *name)
{
    if (tlocalizerentry *e = entry(index)) copycut(e->identifier, name, ZU_LOCALIZER_IDSIZE);
    return 0;
}

int zu_localizer_getnamedid(const char *name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < zu_localizer_getnbid(); i++)
        if (zu_str_cmpcase(entry(i)->identifier, name) == 0) return i;
    return -1;
}

char *zu_localizer_getsound(int index)
{
    tlocalizerentry *e = entry(index);
    return e == nullptr ? nullptr : e->voice;
}

int zu_localizer_setsound(int index, const char *name)
{
    if (tlocalizerentry *e = entry(index)) copycut(e->voice, name, ZU_LOCALIZER_VOICESIZE);
    return 0;
}

uint16_t *zu_localizer_getunicode(int index)
{
    tlocalizerentry *e = entry(index);
    return e == nullptr ? nullptr : e->text.get();
}

int zu_localizer_setunicode(int index, const uint16_t *text)
{
    if (tlocalizerentry *e = entry(index)) settext(e, text);
    return 0;
}

int zu_localizer_gettime(int index)
{
    tlocalizerentry *e = entry(index);
    return e == nullptr ? 0 : e->time;
}

int zu_localizer_settime(int index, int time)
{
    if (tlocalizerentry *e = entry(index)) e->time = time;
    return 0;
}

int zu_localizer_newsubtitle(zu_tactor *actor, int index, int duration)
{
    tlocalizerentry *e = entry(index);
    if (e == nullptr || !g.ring || nextcell(g.write) == g.read) return 0;
    bool current = ringempty();
    tlocalizersubtitle *s = cell(g.write);
    // The cell's buffer holds 511 units and the terminator; a longer text
    // (set by a script) is cut there.
    uint16_t *text = s->text.get();
    const uint16_t *from = e->text.get();
    int n = 0;
    if (from != nullptr)
        while (n < ZU_LOCALIZER_TEXTSIZE - 1 && from[n] != 0)
            n++;
    if (n > 0) memcpy(text, from, (size_t)n * 2);
    text[n] = 0;
    copycut(s->voice, e->voice, ZU_LOCALIZER_VOICESIZE);
    s->index = e->index;
    s->time = duration != 0 ? duration : e->time;
    zu_p32set(s->actor, actor);
    g.write = nextcell(g.write);
    if (current && s->voice[0] != 0) {
        startvoice(s);
        zu_sound_uncache(s->voice);
    }
    return 0;
}

int zu_localizer_displaysubtitle(void)
{
    if (!g.font || ringempty()) return 0;
    tlocalizersubtitle *s = cell(g.read);
    if (g.elapsed > s->time) {
        g.read = nextcell(g.read);
        g.elapsed = 0;
        if (ringempty()) return 0;
        s = cell(g.read);
        print(s);
        if ((g.flag & ZU_LOCALIZER_FLAGVOICE) != 0) startvoice(s);
    } else {
        print(s);
    }
    g.elapsed += zu_sys_gettimer();
    return 0;
}

int zu_localizer_getcurrentsubtitle(void) { return ringempty() ? -1 : cell(g.read)->index; }

int zu_localizer_deletecurrentsubtitle(void)
{
    if (ringempty()) return 0;
    g.read = nextcell(g.read);
    g.elapsed = 0;
    return 0;
}

int zu_localizer_deleteallactivesubtitle(void)
{
    g.read = g.write;
    zu_tbase *base = speakingbase();
    if (base == nullptr) return 0;
    for (int i = 0; i < zu_base_getnbactor(base); i++) {
        zu_tactor *actor = zu_base_getindexedactor(base, i);
        if (zu_actor_getptrautomat(actor) != nullptr) zu_actor_stopsound(actor);
    }
    return 0;
}

int zu_localizer_getflag(void) { return g.flag; }

int zu_localizer_setflag(int flag)
{
    g.flag = flag;
    return 0;
}

zu_tfont *zu_localizer_getsubtitlefont(void) { return g.font.get(); }

int zu_localizer_setsubtitlefont(zu_tfont *font)
{
    zu_p32set(g.font, font);
    return 0;
}

int zu_localizer_getsubtitlepos(float *x, float *y)
{
    if (x != nullptr) *x = g.pos[0];
    if (y != nullptr) *y = g.pos[1];
    return 0;
}

int zu_localizer_setsubtitlepos(float x, float y)
{
    g.pos[0] = x;
    g.pos[1] = y;
    return 0;
}

int zu_localizer_getsubtitlecolor(int *alpha, int *red, int *green, int *blue)
{
    int *out[4] = {alpha, red, green, blue};
    for (int i = 0; i < 4; i++)
        if (out[i] != nullptr) *out[i] = g.color[i];
    return 0;
}

int zu_localizer_setsubtitlecolor(int alpha, int red, int green, int blue)
{
    g.color[0] = alpha;
    g.color[1] = red;
    g.color[2] = green;
    g.color[3] = blue;
    return 0;
}

int zu_localizer_getsubtitlealign(void) { return g.align; }

int zu_localizer_setsubtitlealign(int align)
{
    g.align = align;
    return 0;
}

int zu_localizer_getsubtitlemaxsize(void) { return g.maxsize; }

int zu_localizer_setsubtitlemaxsize(int maxsize)
{
    g.maxsize = maxsize;
    return 0;
}

char *zu_localizer_getprefix(void) { return g.prefix; }

int zu_localizer_setprefix(const char *prefix)
{
    zu_str_copy(g.prefix, prefix);
    return 0;
}
