// Velkoran Zu strings: script bindings.
#include "zu_str.h"

#include "zu_str.inl"
#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

// Script bindings. Strings the operation writes come by address (char *),
// strings it only reads by value (const char *, copied into a scratch
// tstr). A null address is reported with the wrapper's line and the
// wrapper returns without calling.
namespace {

// True means the address is null and has been reported, so the wrapper must stop. The line is a
// parameter because __LINE__ has to expand in the wrapper to tell the wrappers apart; __FILE__ can
// stay here since they all live in this file.
bool missing(const void *p, int line)
{
    if (p != nullptr) return false;
    zu_wextools_error(__FILE__, line);
    return true;
}

// Lets a script install these bindings into another class. The result is 0 whether or not the
// class was null, so only the report shows the difference.
int zu_gstr_ginstall(zu_twex *c)
{
    if (missing(c, __LINE__)) return 0;
    zu_str_ginstall(c);
    return 0;
}

// The string is only read, yet comes by address, so the character is fetched from the script's own
// buffer. The 0 for a null address looks the same as reading a NUL character.
int zu_gstr_getchar(char *s, int position) { return missing(s, __LINE__) ? 0 : zu_str_getchar(s, position); }

void zu_gstr_setchar(char *s, int position, int value)
{
    if (!missing(s, __LINE__)) zu_str_setchar(s, position, value);
}

// Writers answer 0, or -1 for a null address.
int zu_gstr_clear(char *s)
{
    if (missing(s, __LINE__)) return -1;
    zu_str_clear(s);
    return 0;
}

// The native function returns dst; the wrapper drops that pointer and gives the script a status
// instead. The other append wrappers that return int do the same.
int zu_gstr_appendcr(char *s)
{
    if (missing(s, __LINE__)) return -1;
    zu_str_appendcr(s);
    return 0;
}

int zu_gstr_appendtab(char *s)
{
    if (missing(s, __LINE__)) return -1;
    zu_str_appendtab(s);
    return 0;
}

// src is already a scratch copy, so a script may name the same string as source and destination
// without the two overlapping. That holds for the other wrappers pairing an address with a const
// char * too.
int zu_gstr_copy(char *s, const char *src)
{
    if (missing(s, __LINE__)) return -1;
    zu_str_copy(s, src);
    return 0;
}

int zu_gstr_append(char *s, const char *src)
{
    if (missing(s, __LINE__)) return -1;
    zu_str_append(s, src);
    return 0;
}

int zu_gstr_appendchar(char *s, int value)
{
    if (missing(s, __LINE__)) return -1;
    zu_str_appendchar(s, value);
    return 0;
}

// A null address is reported like every other.
void zu_gstr_appenddirseparator(char *s)
{
    if (!missing(s, __LINE__)) zu_str_appenddirseparator(s);
}

// The searched string comes by address here, unlike in the word-only searches, which are bound
// directly and get it by value.
int zu_gstr_find(char *s, const char *needle) { return missing(s, __LINE__) ? 0 : zu_str_find(s, needle); }
int zu_gstr_findcase(char *s, const char *needle) { return missing(s, __LINE__) ? 0 : zu_str_findcase(s, needle); }

// A null address answers 0 here, not -1 as in the copy and append wrappers; the three other
// replace wrappers and zu_gstr_middle follow the same rule.
int zu_gstr_replace(char *s, const char *oldtext, const char *newtext)
{
    return missing(s, __LINE__) ? 0 : zu_str_replace(s, oldtext, newtext);
}

int zu_gstr_replacecase(char *s, const char *oldtext, const char *newtext)
{
    return missing(s, __LINE__) ? 0 : zu_str_replacecase(s, oldtext, newtext);
}

int zu_gstr_replacewordonly(char *s, const char *oldtext, const char *newtext)
{
    return missing(s, __LINE__) ? 0 : zu_str_replacewordonly(s, oldtext, newtext);
}

int zu_gstr_replacecasewordonly(char *s, const char *oldtext, const char *newtext)
{
    return missing(s, __LINE__) ? 0 : zu_str_replacecasewordonly(s, oldtext, newtext);
}

// s is the destination and src the text read; the count from zu_str_middle is passed on unchanged
// as the result.
int zu_gstr_middle(char *s, const char *src, int start, int count)
{
    return missing(s, __LINE__) ? 0 : zu_str_middle(s, src, start, count);
}

void zu_gstr_ucase(char *s)
{
    if (!missing(s, __LINE__)) zu_str_ucase(s);
}

void zu_gstr_lcase(char *s)
{
    if (!missing(s, __LINE__)) zu_str_lcase(s);
}

void zu_gstr_ltrim(char *s)
{
    if (!missing(s, __LINE__)) zu_str_ltrim(s);
}

void zu_gstr_rtrim(char *s)
{
    if (!missing(s, __LINE__)) zu_str_rtrim(s);
}

// Number writers: 0 either way; appends: 0, or -1 for a null address. Long
// values are read as longs.
void zu_gstr_inttodec(char *s, int value)
{
    if (!missing(s, __LINE__)) zu_str_inttodec(s, value);
}

void zu_gstr_inttohex(char *s, int value)
{
    if (!missing(s, __LINE__)) zu_str_inttohex(s, value);
}

void zu_gstr_inttobin(char *s, int value)
{
    if (!missing(s, __LINE__)) zu_str_inttobin(s, value);
}

// The value arrives unsigned and is turned back into a signed one before it is written: 4294967295
// comes out as -1. zu_str_inttodec and zu_str_longtodec end in the same core routine, so either
// gives the same text.
void zu_gstr_longtodec(char *s, uint32_t value)
{
    if (!missing(s, __LINE__)) zu_str_inttodec(s, (int32_t)value);
}

// The cast changes only the type, not the 32 bits, so the digits describe the value the script
// passed.
void zu_gstr_longtohex(char *s, uint32_t value)
{
    if (!missing(s, __LINE__)) zu_str_longtohex(s, (int32_t)value);
}

void zu_gstr_longtobin(char *s, uint32_t value)
{
    if (!missing(s, __LINE__)) zu_str_longtobin(s, (int32_t)value);
}

int zu_gstr_appenddec(char *s, int value)
{
    if (missing(s, __LINE__)) return -1;
    zu_str_appenddec(s, value);
    return 0;
}

int zu_gstr_appendhex(char *s, int value)
{
    if (missing(s, __LINE__)) return -1;
    zu_str_appendhex(s, value);
    return 0;
}

int zu_gstr_appendbin(char *s, int value)
{
    if (missing(s, __LINE__)) return -1;
    zu_str_appendbin(s, value);
    return 0;
}

// Signed again before writing, so 4294967286 is appended as -10. Calling zu_str_appenddec directly
// skips only a forwarding step, as zu_str_appendlongdec does nothing else.
int zu_gstr_appendlongdec(char *s, uint32_t value)
{
    if (missing(s, __LINE__)) return -1;
    zu_str_appenddec(s, (int32_t)value);
    return 0;
}

int zu_gstr_appendlonghex(char *s, uint32_t value)
{
    if (missing(s, __LINE__)) return -1;
    zu_str_appendhex(s, (int32_t)value);
    return 0;
}

int zu_gstr_appendlongbin(char *s, uint32_t value)
{
    if (missing(s, __LINE__)) return -1;
    zu_str_appendbin(s, (int32_t)value);
    return 0;
}

void zu_gstr_floattodec(char *s, float value)
{
    if (!missing(s, __LINE__)) zu_str_floattodec(s, value);
}

int zu_gstr_appendfloat(char *s, float value)
{
    if (missing(s, __LINE__)) return -1;
    zu_str_appendfloat(s, value);
    return 0;
}

// Both strings come by address, so both are checked, dst first: when both are null only one report
// is made, and as the two checks share a line, the report does not say which was null. dst
// receives 16-bit units, so a 512-byte tstr used as destination has room for 255 characters and
// the terminator.
int zu_gstr_convertunicode(uint16_t *dst, char *src)
{
    if (missing(dst, __LINE__) || missing(src, __LINE__)) return -1;
    zu_str_convertunicode(dst, src);
    return 0;
}

// The path is a copy, so s may be the very string that held the path; the same goes for the file
// name and extension wrappers below.
int zu_gstr_getfiledirectory(char *s, const char *path)
{
    if (missing(s, __LINE__)) return -1;
    zu_str_getfiledirectory(s, path);
    return 0;
}

int zu_gstr_getfilename(char *s, const char *path)
{
    if (missing(s, __LINE__)) return -1;
    zu_str_getfilename(s, path);
    return 0;
}

int zu_gstr_getfileextension(char *s, const char *path)
{
    if (missing(s, __LINE__)) return -1;
    zu_str_getfileextension(s, path);
    return 0;
}

} // namespace

// Functions that take an address are bound through their zu_gstr_ wrapper, under the public name
// given as a literal; those that only read by-value strings are bound as they are. A new function
// taking a char * needs a wrapper, or its null address goes unreported. The field splitters and
// zu_str_getcrccasesized are not bound.
int zu_str_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    // A script reaches the installer through the wrapper, which is where a null class is caught; a
    // direct call to zu_str_ginstall does no such check.
    ZU_WEX_BINDAS(c, "zu_str_ginstall", zu_gstr_ginstall);
    ZU_WEX_BINDAS(c, "zu_str_getchar", zu_gstr_getchar);
    ZU_WEX_BINDAS(c, "zu_str_setchar", zu_gstr_setchar);
    ZU_WEX_BINDAS(c, "zu_str_clear", zu_gstr_clear);
    ZU_WEX_BINDAS(c, "zu_str_copy", zu_gstr_copy);
    // Bound directly: its one argument is a const char *, which arrives as a scratch copy, so
    // there is no script address to check.
    ZU_WEX_BIND(c, zu_str_getsize);
    ZU_WEX_BINDAS(c, "zu_str_append", zu_gstr_append);
    ZU_WEX_BINDAS(c, "zu_str_appendcr", zu_gstr_appendcr);
    ZU_WEX_BINDAS(c, "zu_str_appendtab", zu_gstr_appendtab);
    ZU_WEX_BINDAS(c, "zu_str_appendchar", zu_gstr_appendchar);
    ZU_WEX_BINDAS(c, "zu_str_appenddirseparator", zu_gstr_appenddirseparator);
    ZU_WEX_BIND(c, zu_str_cmp);
    ZU_WEX_BIND(c, zu_str_cmpcase);
    ZU_WEX_BIND(c, zu_str_getcrc);
    ZU_WEX_BIND(c, zu_str_getcrccase);
    ZU_WEX_BINDAS(c, "zu_str_find", zu_gstr_find);
    ZU_WEX_BINDAS(c, "zu_str_findcase", zu_gstr_findcase);
    // The word-only searches take both strings by value, so what is searched is the scratch tstr
    // copy, not the script's own buffer.
    ZU_WEX_BIND(c, zu_str_findwordonly);
    ZU_WEX_BIND(c, zu_str_findcasewordonly);
    ZU_WEX_BINDAS(c, "zu_str_replace", zu_gstr_replace);
    ZU_WEX_BINDAS(c, "zu_str_replacecase", zu_gstr_replacecase);
    ZU_WEX_BINDAS(c, "zu_str_replacewordonly", zu_gstr_replacewordonly);
    ZU_WEX_BINDAS(c, "zu_str_replacecasewordonly", zu_gstr_replacecasewordonly);
    ZU_WEX_BINDAS(c, "zu_str_middle", zu_gstr_middle);
    ZU_WEX_BINDAS(c, "zu_str_ucase", zu_gstr_ucase);
    ZU_WEX_BINDAS(c, "zu_str_lcase", zu_gstr_lcase);
    ZU_WEX_BINDAS(c, "zu_str_ltrim", zu_gstr_ltrim);
    ZU_WEX_BINDAS(c, "zu_str_rtrim", zu_gstr_rtrim);
    ZU_WEX_BIND(c, zu_str_dectoint);
    ZU_WEX_BINDAS(c, "zu_str_inttodec", zu_gstr_inttodec);
    ZU_WEX_BINDAS(c, "zu_str_inttohex", zu_gstr_inttohex);
    ZU_WEX_BINDAS(c, "zu_str_inttobin", zu_gstr_inttobin);
    // The wrapper's uint32_t parameter is what makes the script value be read as a long; binding
    // zu_str_longtodec itself would lose that and the null report.
    ZU_WEX_BINDAS(c, "zu_str_longtodec", zu_gstr_longtodec);
    ZU_WEX_BINDAS(c, "zu_str_longtohex", zu_gstr_longtohex);
    ZU_WEX_BINDAS(c, "zu_str_longtobin", zu_gstr_longtobin);
    ZU_WEX_BINDAS(c, "zu_str_floattodec", zu_gstr_floattodec);
    ZU_WEX_BINDAS(c, "zu_str_appenddec", zu_gstr_appenddec);
    ZU_WEX_BINDAS(c, "zu_str_appendhex", zu_gstr_appendhex);
    ZU_WEX_BINDAS(c, "zu_str_appendbin", zu_gstr_appendbin);
    ZU_WEX_BINDAS(c, "zu_str_appendlongdec", zu_gstr_appendlongdec);
    ZU_WEX_BINDAS(c, "zu_str_appendlonghex", zu_gstr_appendlonghex);
    ZU_WEX_BINDAS(c, "zu_str_appendlongbin", zu_gstr_appendlongbin);
    ZU_WEX_BINDAS(c, "zu_str_appendfloat", zu_gstr_appendfloat);
    ZU_WEX_BINDAS(c, "zu_str_convertunicode", zu_gstr_convertunicode);
    ZU_WEX_BINDAS(c, "zu_str_getfiledirectory", zu_gstr_getfiledirectory);
    ZU_WEX_BINDAS(c, "zu_str_getfilename", zu_gstr_getfilename);
    ZU_WEX_BINDAS(c, "zu_str_getfileextension", zu_gstr_getfileextension);
    // zu_str_dectolong and zu_str_dectoint parse alike; they differ in the binding, this being the
    // one function here bound with ZU_WEX_BINDLONG.
    ZU_WEX_BINDLONG(c, zu_str_dectolong);
    ZU_WEX_BIND(c, zu_str_dectofloat);
    return 0;
}
