// Velkoran Zu strings: script bindings.
#include "zu_str.h"

#include "zu_str.inl"
#include "zu_wex.h"
#include "zu_wextools.h"

// Script bindings. Strings the operation writes come by address, strings
// it only reads by value (copied into a scratch tstr).
namespace {

char *address(int index) { return static_cast<char *>(zu_wex_argvoid(index)); }

// Reports a null address; the wrapper then returns without calling.
bool missing(const void *p, int line)
{
    if (p != nullptr) return false;
    zu_wextools_error(__FILE__, line);
    return true;
}

int32_t zu_gstr_ginstall(void)
{
    void *c = nullptr;
    zu_wex_getargumentvoid(0, &c);
    if (missing(c, __LINE__)) return 0;
    zu_str_ginstall(static_cast<zu_twex *>(c));
    return 0;
}

int32_t zu_gstr_getchar(void)
{
    char *s = address(0);
    if (missing(s, __LINE__)) return 0;
    return zu_str_getchar(s, zu_wex_argint(1));
}

int32_t zu_gstr_setchar(void)
{
    char *s = address(0);
    if (missing(s, __LINE__)) return 0;
    zu_str_setchar(s, zu_wex_argint(1), zu_wex_argint(2));
    return 0;
}

int32_t zu_gstr_clear(void)
{
    char *s = address(0);
    if (missing(s, __LINE__)) return -1;
    zu_str_clear(s);
    return 0;
}

int32_t zu_gstr_appendcr(void)
{
    char *s = address(0);
    if (missing(s, __LINE__)) return -1;
    zu_str_appendcr(s);
    return 0;
}

int32_t zu_gstr_appendtab(void)
{
    char *s = address(0);
    if (missing(s, __LINE__)) return -1;
    zu_str_appendtab(s);
    return 0;
}

int32_t zu_gstr_copy(void)
{
    tstr src;
    char *s = address(0);
    if (missing(s, __LINE__)) return -1;
    zu_wex_getargumentstring(1, src);
    zu_str_copy(s, src);
    return 0;
}

int32_t zu_gstr_append(void)
{
    tstr src;
    char *s = address(0);
    if (missing(s, __LINE__)) return -1;
    zu_wex_getargumentstring(1, src);
    zu_str_append(s, src);
    return 0;
}

int32_t zu_gstr_appendchar(void)
{
    char *s = address(0);
    if (missing(s, __LINE__)) return -1;
    zu_str_appendchar(s, zu_wex_argint(1));
    return 0;
}

// A null address is reported like every other.
int32_t zu_gstr_appenddirseparator(void)
{
    char *s = address(0);
    if (missing(s, __LINE__)) return 0;
    zu_str_appenddirseparator(s);
    return 0;
}

int32_t zu_gstr_getsize(void)
{
    tstr s;
    zu_wex_getargumentstring(0, s);
    return zu_str_getsize(s);
}

int32_t zu_gstr_getcrc(void)
{
    tstr s;
    zu_wex_getargumentstring(0, s);
    return static_cast<int32_t>(zu_str_getcrc(s));
}

int32_t zu_gstr_getcrccase(void)
{
    tstr s;
    zu_wex_getargumentstring(0, s);
    return static_cast<int32_t>(zu_str_getcrccase(s));
}

int32_t zu_gstr_dectoint(void)
{
    tstr s;
    zu_wex_getargumentstring(0, s);
    return zu_str_dectoint(s);
}

int32_t zu_gstr_dectolong(void)
{
    tstr s;
    zu_wex_getargumentstring(0, s);
    return zu_str_dectolong(s);
}

float zu_gstr_dectofloat(void)
{
    tstr s;
    zu_wex_getargumentstring(0, s);
    return zu_str_dectofloat(s);
}

// Two strings by value, one result.
int32_t twovalues(int (*operation)(const char *, const char *))
{
    tstr a, b;
    zu_wex_getargumentstring(0, a);
    zu_wex_getargumentstring(1, b);
    return operation(a, b);
}

int32_t zu_gstr_cmp(void) { return twovalues(zu_str_cmp); }
int32_t zu_gstr_cmpcase(void) { return twovalues(zu_str_cmpcase); }
int32_t zu_gstr_findwordonly(void) { return twovalues(zu_str_findwordonly); }
int32_t zu_gstr_findcasewordonly(void) { return twovalues(zu_str_findcasewordonly); }

int32_t zu_gstr_find(void)
{
    tstr needle;
    char *s = address(0);
    if (missing(s, __LINE__)) return 0;
    zu_wex_getargumentstring(1, needle);
    return zu_str_find(s, needle);
}

int32_t zu_gstr_findcase(void)
{
    tstr needle;
    char *s = address(0);
    if (missing(s, __LINE__)) return 0;
    zu_wex_getargumentstring(1, needle);
    return zu_str_findcase(s, needle);
}

int32_t replacewith(int (*operation)(char *, const char *, const char *), int line)
{
    tstr oldtext, newtext;
    char *s = address(0);
    if (missing(s, line)) return 0;
    zu_wex_getargumentstring(1, oldtext);
    zu_wex_getargumentstring(2, newtext);
    return operation(s, oldtext, newtext);
}

int32_t zu_gstr_replace(void) { return replacewith(zu_str_replace, __LINE__); }
int32_t zu_gstr_replacecase(void) { return replacewith(zu_str_replacecase, __LINE__); }
int32_t zu_gstr_replacewordonly(void) { return replacewith(zu_str_replacewordonly, __LINE__); }
int32_t zu_gstr_replacecasewordonly(void) { return replacewith(zu_str_replacecasewordonly, __LINE__); }

int32_t zu_gstr_middle(void)
{
    tstr src;
    char *s = address(0);
    if (missing(s, __LINE__)) return 0;
    zu_wex_getargumentstring(1, src);
    return zu_str_middle(s, src, zu_wex_argint(2), zu_wex_argint(3));
}

int32_t inplace(void (*operation)(char *), int line)
{
    char *s = address(0);
    if (missing(s, line)) return 0;
    operation(s);
    return 0;
}

int32_t zu_gstr_ucase(void) { return inplace(zu_str_ucase, __LINE__); }
int32_t zu_gstr_lcase(void) { return inplace(zu_str_lcase, __LINE__); }
int32_t zu_gstr_ltrim(void) { return inplace(zu_str_ltrim, __LINE__); }
int32_t zu_gstr_rtrim(void) { return inplace(zu_str_rtrim, __LINE__); }

// Number writers: 0 either way; appends: 0, or -1 for a null address.
int32_t writeint(void (*operation)(char *, int32_t), int32_t value, int failure, int line)
{
    char *s = address(0);
    if (missing(s, line)) return failure;
    operation(s, value);
    return 0;
}

void inttodec(char *s, int32_t v) { zu_str_inttodec(s, v); }
void appenddec(char *s, int32_t v) { zu_str_appenddec(s, v); }
void appendhex(char *s, int32_t v) { zu_str_appendhex(s, v); }
void appendbin(char *s, int32_t v) { zu_str_appendbin(s, v); }

int32_t zu_gstr_inttodec(void) { return writeint(inttodec, zu_wex_argint(1), 0, __LINE__); }
int32_t zu_gstr_inttohex(void) { return writeint(zu_str_inttohex, zu_wex_argint(1), 0, __LINE__); }
int32_t zu_gstr_inttobin(void) { return writeint(zu_str_inttobin, zu_wex_argint(1), 0, __LINE__); }
int32_t zu_gstr_longtodec(void) { return writeint(inttodec, zu_wex_arglong(1), 0, __LINE__); }
int32_t zu_gstr_longtohex(void) { return writeint(zu_str_longtohex, zu_wex_arglong(1), 0, __LINE__); }
int32_t zu_gstr_longtobin(void) { return writeint(zu_str_longtobin, zu_wex_arglong(1), 0, __LINE__); }
int32_t zu_gstr_appenddec(void) { return writeint(appenddec, zu_wex_argint(1), -1, __LINE__); }
int32_t zu_gstr_appendhex(void) { return writeint(appendhex, zu_wex_argint(1), -1, __LINE__); }
int32_t zu_gstr_appendbin(void) { return writeint(appendbin, zu_wex_argint(1), -1, __LINE__); }
int32_t zu_gstr_appendlongdec(void) { return writeint(appenddec, zu_wex_arglong(1), -1, __LINE__); }
int32_t zu_gstr_appendlonghex(void) { return writeint(appendhex, zu_wex_arglong(1), -1, __LINE__); }
int32_t zu_gstr_appendlongbin(void) { return writeint(appendbin, zu_wex_arglong(1), -1, __LINE__); }

int32_t zu_gstr_floattodec(void)
{
    char *s = address(0);
    if (missing(s, __LINE__)) return 0;
    zu_str_floattodec(s, zu_wex_argfloat(1));
    return 0;
}

int32_t zu_gstr_appendfloat(void)
{
    char *s = address(0);
    if (missing(s, __LINE__)) return -1;
    zu_str_appendfloat(s, zu_wex_argfloat(1));
    return 0;
}

int32_t zu_gstr_convertunicode(void)
{
    void *dst = nullptr;
    zu_wex_getargumentvoid(0, &dst);
    char *src = address(1);
    if (missing(dst, __LINE__) || missing(src, __LINE__)) return -1;
    zu_str_convertunicode(static_cast<uint16_t *>(dst), src);
    return 0;
}

int32_t pathpart(void (*operation)(char *, const char *), int line)
{
    tstr path;
    char *s = address(0);
    if (missing(s, line)) return -1;
    zu_wex_getargumentstring(1, path);
    operation(s, path);
    return 0;
}

int32_t zu_gstr_getfiledirectory(void) { return pathpart(zu_str_getfiledirectory, __LINE__); }
int32_t zu_gstr_getfilename(void) { return pathpart(zu_str_getfilename, __LINE__); }
int32_t zu_gstr_getfileextension(void) { return pathpart(zu_str_getfileextension, __LINE__); }

} // namespace

int zu_str_ginstall(zu_twex *wexclass)
{
    static const struct {
        const char *name;
        zu_twexfunction function;
    } table[] = {
        {"zu_str_ginstall", zu_gstr_ginstall},
        {"zu_str_getchar", zu_gstr_getchar},
        {"zu_str_setchar", zu_gstr_setchar},
        {"zu_str_clear", zu_gstr_clear},
        {"zu_str_copy", zu_gstr_copy},
        {"zu_str_getsize", zu_gstr_getsize},
        {"zu_str_append", zu_gstr_append},
        {"zu_str_appendcr", zu_gstr_appendcr},
        {"zu_str_appendtab", zu_gstr_appendtab},
        {"zu_str_appendchar", zu_gstr_appendchar},
        {"zu_str_appenddirseparator", zu_gstr_appenddirseparator},
        {"zu_str_cmp", zu_gstr_cmp},
        {"zu_str_cmpcase", zu_gstr_cmpcase},
        {"zu_str_getcrc", zu_gstr_getcrc},
        {"zu_str_getcrccase", zu_gstr_getcrccase},
        {"zu_str_find", zu_gstr_find},
        {"zu_str_findcase", zu_gstr_findcase},
        {"zu_str_findwordonly", zu_gstr_findwordonly},
        {"zu_str_findcasewordonly", zu_gstr_findcasewordonly},
        {"zu_str_replace", zu_gstr_replace},
        {"zu_str_replacecase", zu_gstr_replacecase},
        {"zu_str_replacewordonly", zu_gstr_replacewordonly},
        {"zu_str_replacecasewordonly", zu_gstr_replacecasewordonly},
        {"zu_str_middle", zu_gstr_middle},
        {"zu_str_ucase", zu_gstr_ucase},
        {"zu_str_lcase", zu_gstr_lcase},
        {"zu_str_ltrim", zu_gstr_ltrim},
        {"zu_str_rtrim", zu_gstr_rtrim},
        {"zu_str_dectoint", zu_gstr_dectoint},
        {"zu_str_inttodec", zu_gstr_inttodec},
        {"zu_str_inttohex", zu_gstr_inttohex},
        {"zu_str_inttobin", zu_gstr_inttobin},
        {"zu_str_longtodec", zu_gstr_longtodec},
        {"zu_str_longtohex", zu_gstr_longtohex},
        {"zu_str_longtobin", zu_gstr_longtobin},
        {"zu_str_floattodec", zu_gstr_floattodec},
        {"zu_str_appenddec", zu_gstr_appenddec},
        {"zu_str_appendhex", zu_gstr_appendhex},
        {"zu_str_appendbin", zu_gstr_appendbin},
        {"zu_str_appendlongdec", zu_gstr_appendlongdec},
        {"zu_str_appendlonghex", zu_gstr_appendlonghex},
        {"zu_str_appendlongbin", zu_gstr_appendlongbin},
        {"zu_str_appendfloat", zu_gstr_appendfloat},
        {"zu_str_convertunicode", zu_gstr_convertunicode},
        {"zu_str_getfiledirectory", zu_gstr_getfiledirectory},
        {"zu_str_getfilename", zu_gstr_getfilename},
        {"zu_str_getfileextension", zu_gstr_getfileextension},
    };
    for (const auto &entry : table)
        zu_wex_registerintfunction(wexclass, entry.name, entry.function);
    zu_wex_registerlongfunction(wexclass, "zu_str_dectolong", zu_gstr_dectolong);
    zu_wex_registerfloatfunction(wexclass, "zu_str_dectofloat", zu_gstr_dectofloat);
    return 0;
}
