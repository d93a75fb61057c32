// Velkoran Zu 16-bit strings: script bindings.
#include "zu_unicode.h"

#include "zu_str.inl"
#include "zu_wex.h"
#include "zu_wextools.h"

// Script bindings: every string, read or written, comes by address.
namespace {

uint16_t *address(int index) { return static_cast<uint16_t *>(zu_wex_argvoid(index)); }

// Reports a null address; the wrapper then returns without calling.
bool missing(const void *p, int line)
{
    if (p != nullptr) return false;
    zu_wextools_error(__FILE__, line);
    return true;
}

int32_t zu_gunicode_ginstall(void)
{
    void *c = nullptr;
    zu_wex_getargumentvoid(0, &c);
    if (missing(c, __LINE__)) return 0;
    zu_unicode_ginstall(static_cast<zu_twex *>(c));
    return 0;
}

int32_t zu_gunicode_getchar(void)
{
    uint16_t *s = address(0);
    if (missing(s, __LINE__)) return 0;
    return zu_unicode_getchar(s, zu_wex_argint(1));
}

int32_t zu_gunicode_setchar(void)
{
    uint16_t *s = address(0);
    if (missing(s, __LINE__)) return 0;
    zu_unicode_setchar(s, zu_wex_argint(1), zu_wex_argint(2));
    return 0;
}

// One string, changed in place.
int32_t inplace(void (*operation)(uint16_t *), int failure, int line)
{
    uint16_t *s = address(0);
    if (missing(s, line)) return failure;
    operation(s);
    return 0;
}

void clear(uint16_t *s) { zu_unicode_clear(s); }
void appendcr(uint16_t *s) { zu_unicode_appendcr(s); }
void appendtab(uint16_t *s) { zu_unicode_appendtab(s); }

int32_t zu_gunicode_clear(void) { return inplace(clear, -1, __LINE__); }
int32_t zu_gunicode_appendcr(void) { return inplace(appendcr, -1, __LINE__); }
int32_t zu_gunicode_appendtab(void) { return inplace(appendtab, -1, __LINE__); }
// A null address is reported like every other.
int32_t zu_gunicode_appenddirseparator(void) { return inplace(zu_unicode_appenddirseparator, 0, __LINE__); }
int32_t zu_gunicode_ucase(void) { return inplace(zu_unicode_ucase, 0, __LINE__); }
int32_t zu_gunicode_lcase(void) { return inplace(zu_unicode_lcase, 0, __LINE__); }
int32_t zu_gunicode_ltrim(void) { return inplace(zu_unicode_ltrim, 0, __LINE__); }
int32_t zu_gunicode_rtrim(void) { return inplace(zu_unicode_rtrim, 0, __LINE__); }

int32_t zu_gunicode_copy(void)
{
    uint16_t *dst = address(0), *src = address(1);
    if (missing(dst, __LINE__) || missing(src, __LINE__)) return -1;
    zu_unicode_copy(dst, src);
    return 0;
}

int32_t zu_gunicode_append(void)
{
    uint16_t *dst = address(0), *src = address(1);
    if (missing(dst, __LINE__) || missing(src, __LINE__)) return -1;
    zu_unicode_append(dst, src);
    return 0;
}

int32_t zu_gunicode_appendchar(void)
{
    uint16_t *s = address(0);
    if (missing(s, __LINE__)) return -1;
    zu_unicode_appendchar(s, zu_wex_argint(1));
    return 0;
}

int32_t zu_gunicode_getsize(void)
{
    uint16_t *s = address(0);
    if (missing(s, __LINE__)) return -1;
    return zu_unicode_getsize(s);
}

// A null address is reported and hashes as the empty text.
int32_t zu_gunicode_getcrc(void)
{
    uint16_t *s = address(0);
    if (missing(s, __LINE__)) return 0;
    return static_cast<int32_t>(zu_unicode_getcrc(s));
}

int32_t zu_gunicode_getcrccase(void)
{
    uint16_t *s = address(0);
    if (missing(s, __LINE__)) return 0;
    return static_cast<int32_t>(zu_unicode_getcrccase(s));
}

int32_t zu_gunicode_cmp(void)
{
    uint16_t *a = address(0), *b = address(1);
    if (missing(a, __LINE__) || missing(b, __LINE__)) return -1;
    return zu_unicode_cmp(a, b);
}

int32_t zu_gunicode_cmpcase(void)
{
    uint16_t *a = address(0), *b = address(1);
    if (missing(a, __LINE__) || missing(b, __LINE__)) return -1;
    return zu_unicode_cmpcase(a, b);
}

// Searches: 0 for a null text, -1 for a null needle.
int32_t search(int (*operation)(const uint16_t *, const uint16_t *), int line)
{
    uint16_t *text = address(0), *needle = address(1);
    if (missing(text, line)) return 0;
    if (missing(needle, line)) return -1;
    return operation(text, needle);
}

int32_t zu_gunicode_find(void) { return search(zu_unicode_find, __LINE__); }
int32_t zu_gunicode_findcase(void) { return search(zu_unicode_findcase, __LINE__); }
int32_t zu_gunicode_findwordonly(void) { return search(zu_unicode_findwordonly, __LINE__); }
int32_t zu_gunicode_findcasewordonly(void) { return search(zu_unicode_findcasewordonly, __LINE__); }

int32_t replacewith(int (*operation)(uint16_t *, const uint16_t *, const uint16_t *), int line)
{
    uint16_t *s = address(0), *oldtext = address(1), *newtext = address(2);
    if (missing(s, line) || missing(oldtext, line) || missing(newtext, line)) return -1;
    return operation(s, oldtext, newtext);
}

int32_t zu_gunicode_replace(void) { return replacewith(zu_unicode_replace, __LINE__); }
int32_t zu_gunicode_replacecase(void) { return replacewith(zu_unicode_replacecase, __LINE__); }
int32_t zu_gunicode_replacewordonly(void) { return replacewith(zu_unicode_replacewordonly, __LINE__); }
int32_t zu_gunicode_replacecasewordonly(void) { return replacewith(zu_unicode_replacecasewordonly, __LINE__); }

int32_t zu_gunicode_middle(void)
{
    uint16_t *dst = address(0), *src = address(1);
    if (missing(dst, __LINE__)) return 0;
    if (missing(src, __LINE__)) return -1;
    return zu_unicode_middle(dst, src, zu_wex_argint(2), zu_wex_argint(3));
}

int32_t zu_gunicode_dectoint(void)
{
    uint16_t *s = address(0);
    if (missing(s, __LINE__)) return -1;
    return zu_unicode_dectoint(s);
}

int32_t zu_gunicode_dectolong(void)
{
    uint16_t *s = address(0);
    if (missing(s, __LINE__)) return -1;
    return zu_unicode_dectolong(s);
}

float zu_gunicode_dectofloat(void)
{
    uint16_t *s = address(0);
    if (missing(s, __LINE__)) return -1.0f;
    return zu_unicode_dectofloat(s);
}

// Number writers: 0 either way; appends: 0, or -1 for a null address.
int32_t writeint(void (*operation)(uint16_t *, int32_t), int32_t value, int failure, int line)
{
    uint16_t *s = address(0);
    if (missing(s, line)) return failure;
    operation(s, value);
    return 0;
}

void appenddec(uint16_t *s, int32_t v) { zu_unicode_appenddec(s, v); }
void appendhex(uint16_t *s, int32_t v) { zu_unicode_appendhex(s, v); }
void appendbin(uint16_t *s, int32_t v) { zu_unicode_appendbin(s, v); }

int32_t zu_gunicode_inttodec(void) { return writeint(zu_unicode_inttodec, zu_wex_argint(1), 0, __LINE__); }
int32_t zu_gunicode_inttohex(void) { return writeint(zu_unicode_inttohex, zu_wex_argint(1), 0, __LINE__); }
int32_t zu_gunicode_inttobin(void) { return writeint(zu_unicode_inttobin, zu_wex_argint(1), 0, __LINE__); }
int32_t zu_gunicode_longtodec(void) { return writeint(zu_unicode_longtodec, zu_wex_arglong(1), 0, __LINE__); }
int32_t zu_gunicode_longtohex(void) { return writeint(zu_unicode_longtohex, zu_wex_arglong(1), 0, __LINE__); }
int32_t zu_gunicode_longtobin(void) { return writeint(zu_unicode_longtobin, zu_wex_arglong(1), 0, __LINE__); }
int32_t zu_gunicode_appenddec(void) { return writeint(appenddec, zu_wex_argint(1), -1, __LINE__); }
int32_t zu_gunicode_appendhex(void) { return writeint(appendhex, zu_wex_argint(1), -1, __LINE__); }
int32_t zu_gunicode_appendbin(void) { return writeint(appendbin, zu_wex_argint(1), -1, __LINE__); }
int32_t zu_gunicode_appendlongdec(void) { return writeint(appenddec, zu_wex_arglong(1), -1, __LINE__); }
int32_t zu_gunicode_appendlonghex(void) { return writeint(appendhex, zu_wex_arglong(1), -1, __LINE__); }
int32_t zu_gunicode_appendlongbin(void) { return writeint(appendbin, zu_wex_arglong(1), -1, __LINE__); }

int32_t zu_gunicode_floattodec(void)
{
    uint16_t *s = address(0);
    if (missing(s, __LINE__)) return 0;
    zu_unicode_floattodec(s, zu_wex_argfloat(1));
    return 0;
}

int32_t zu_gunicode_appendfloat(void)
{
    uint16_t *s = address(0);
    if (missing(s, __LINE__)) return -1;
    zu_unicode_appendfloat(s, zu_wex_argfloat(1));
    return 0;
}

int32_t pathpart(void (*operation)(uint16_t *, const uint16_t *), int line)
{
    uint16_t *dst = address(0), *path = address(1);
    if (missing(dst, line) || missing(path, line)) return -1;
    operation(dst, path);
    return 0;
}

int32_t zu_gunicode_getfiledirectory(void) { return pathpart(zu_unicode_getfiledirectory, __LINE__); }
int32_t zu_gunicode_getfilename(void) { return pathpart(zu_unicode_getfilename, __LINE__); }
int32_t zu_gunicode_getfileextension(void) { return pathpart(zu_unicode_getfileextension, __LINE__); }

int32_t zu_gunicode_convertstr(void)
{
    void *dst = nullptr;
    zu_wex_getargumentvoid(0, &dst);
    uint16_t *src = address(1);
    if (missing(dst, __LINE__) || missing(src, __LINE__)) return -1;
    zu_unicode_convertstr(static_cast<char *>(dst), src);
    return 0;
}

} // namespace

int zu_unicode_ginstall(zu_twex *wexclass)
{
    static const struct {
        const char *name;
        zu_twexfunction function;
    } table[] = {
        {"zu_unicode_ginstall", zu_gunicode_ginstall},
        {"zu_unicode_getchar", zu_gunicode_getchar},
        {"zu_unicode_setchar", zu_gunicode_setchar},
        {"zu_unicode_clear", zu_gunicode_clear},
        {"zu_unicode_copy", zu_gunicode_copy},
        {"zu_unicode_getsize", zu_gunicode_getsize},
        {"zu_unicode_getcrc", zu_gunicode_getcrc},
        {"zu_unicode_getcrccase", zu_gunicode_getcrccase},
        {"zu_unicode_append", zu_gunicode_append},
        {"zu_unicode_appendcr", zu_gunicode_appendcr},
        {"zu_unicode_appendtab", zu_gunicode_appendtab},
        {"zu_unicode_appendchar", zu_gunicode_appendchar},
        {"zu_unicode_appenddirseparator", zu_gunicode_appenddirseparator},
        {"zu_unicode_cmp", zu_gunicode_cmp},
        {"zu_unicode_cmpcase", zu_gunicode_cmpcase},
        {"zu_unicode_find", zu_gunicode_find},
        {"zu_unicode_findcase", zu_gunicode_findcase},
        {"zu_unicode_findwordonly", zu_gunicode_findwordonly},
        {"zu_unicode_findcasewordonly", zu_gunicode_findcasewordonly},
        {"zu_unicode_replace", zu_gunicode_replace},
        {"zu_unicode_replacecase", zu_gunicode_replacecase},
        {"zu_unicode_replacewordonly", zu_gunicode_replacewordonly},
        {"zu_unicode_replacecasewordonly", zu_gunicode_replacecasewordonly},
        {"zu_unicode_middle", zu_gunicode_middle},
        {"zu_unicode_ucase", zu_gunicode_ucase},
        {"zu_unicode_lcase", zu_gunicode_lcase},
        {"zu_unicode_ltrim", zu_gunicode_ltrim},
        {"zu_unicode_rtrim", zu_gunicode_rtrim},
        {"zu_unicode_dectoint", zu_gunicode_dectoint},
        {"zu_unicode_inttodec", zu_gunicode_inttodec},
        {"zu_unicode_inttohex", zu_gunicode_inttohex},
        {"zu_unicode_inttobin", zu_gunicode_inttobin},
        {"zu_unicode_longtodec", zu_gunicode_longtodec},
        {"zu_unicode_longtohex", zu_gunicode_longtohex},
        {"zu_unicode_longtobin", zu_gunicode_longtobin},
        {"zu_unicode_floattodec", zu_gunicode_floattodec},
        {"zu_unicode_appenddec", zu_gunicode_appenddec},
        {"zu_unicode_appendhex", zu_gunicode_appendhex},
        {"zu_unicode_appendbin", zu_gunicode_appendbin},
        {"zu_unicode_appendlongdec", zu_gunicode_appendlongdec},
        {"zu_unicode_appendlonghex", zu_gunicode_appendlonghex},
        {"zu_unicode_appendlongbin", zu_gunicode_appendlongbin},
        {"zu_unicode_appendfloat", zu_gunicode_appendfloat},
        {"zu_unicode_getfiledirectory", zu_gunicode_getfiledirectory},
        {"zu_unicode_getfilename", zu_gunicode_getfilename},
        {"zu_unicode_getfileextension", zu_gunicode_getfileextension},
        {"zu_unicode_convertstr", zu_gunicode_convertstr},
    };
    for (const auto &entry : table)
        zu_wex_registerintfunction(wexclass, entry.name, entry.function);
    zu_wex_registerlongfunction(wexclass, "zu_unicode_dectolong", zu_gunicode_dectolong);
    zu_wex_registerfloatfunction(wexclass, "zu_unicode_dectofloat", zu_gunicode_dectofloat);
    return 0;
}
