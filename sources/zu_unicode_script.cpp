// Velkoran Zu 16-bit strings: script bindings.
#include "zu_unicode.h"

#include "zu_str.inl"
#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

// Script bindings: every string, read or written, comes by address. A null
// address is reported and the wrapper returns without calling: 0 for the
// getters, converters and in-place changes, -1 for the others.
namespace {

// Reports name this file.
constexpr char unicodefile[] = __FILE__;

// Reports a null address and returns true, so a caller can leave at once. The line comes from the
// caller; taking __LINE__ in here would give every report the same one.
bool missing(const void *p, int line)
{
    if (p != nullptr) return false;
    zu_wextools_error(__FILE__, line);
    return true;
}

// Searches: 0 for a null text, -1 for a null needle.
int search(int (*operation)(const uint16_t *, const uint16_t *), const uint16_t *text, const uint16_t *needle, int line)
{
    // The text is tested first, so when both are null there is one report and the answer is 0.
    if (missing(text, line)) return 0;
    if (missing(needle, line)) return -1;
    return operation(text, needle);
}

// __LINE__ is expanded in the wrapper, not in search(), so the report tells which search the
// script called.
int zu_gunicode_find(uint16_t *text, uint16_t *needle) { return search(zu_unicode_find, text, needle, __LINE__); }
int zu_gunicode_findcase(uint16_t *text, uint16_t *needle)
{
    return search(zu_unicode_findcase, text, needle, __LINE__);
}
int zu_gunicode_findwordonly(uint16_t *text, uint16_t *needle)
{
    return search(zu_unicode_findwordonly, text, needle, __LINE__);
}
int zu_gunicode_findcasewordonly(uint16_t *text, uint16_t *needle)
{
    return search(zu_unicode_findcasewordonly, text, needle, __LINE__);
}

int zu_gunicode_middle(uint16_t *dst, uint16_t *src, int start, int count)
{
    // The order decides the answer: with both addresses null only dst is reported, and the result
    // is 0, not -1.
    if (missing(dst, __LINE__)) return 0;
    if (missing(src, __LINE__)) return -1;
    return zu_unicode_middle(dst, src, start, count);
}

// Long values are read as longs.
void zu_gunicode_longtodec(uint16_t *s, uint32_t value) { zu_unicode_longtodec(s, (int32_t)value); }
// The cast keeps all 32 bits, so the hexadecimal and binary digits stay the same. It matters for
// decimal, where 0xFFFFFFFF is written as -1 and not as 4294967295.
void zu_gunicode_longtohex(uint16_t *s, uint32_t value) { zu_unicode_longtohex(s, (int32_t)value); }
void zu_gunicode_longtobin(uint16_t *s, uint32_t value) { zu_unicode_longtobin(s, (int32_t)value); }
// The appending wrappers drop the returned dst, so no address goes back to the script.
void zu_gunicode_appendlongdec(uint16_t *s, uint32_t value) { zu_unicode_appenddec(s, (int32_t)value); }
void zu_gunicode_appendlonghex(uint16_t *s, uint32_t value) { zu_unicode_appendhex(s, (int32_t)value); }
void zu_gunicode_appendlongbin(uint16_t *s, uint32_t value) { zu_unicode_appendbin(s, (int32_t)value); }

} // namespace

// Checked bindings; CHANGE: a writer that answers 0, or -1 for a null address.
#define ZU_UNICODE_BIND(c, operation, ...)                                                                             \
    ZU_WEX_BINDCHECKEDAS(c, #operation, operation, unicodefile __VA_OPT__(, ) __VA_ARGS__)
// Each bit of the mask stands for an argument that must be a non-null address, the lowest bit for
// the first. These functions return dst or nothing; the zero answer and the int kind give the
// script a plain number instead of an address.
#define ZU_UNICODE_BINDCHANGE(c, operation, mask)                                                                      \
    ZU_UNICODE_BIND(c, operation, .handles = (mask), .fail = -1, .answer = zu_wexanswer_zero, .kind = ZU_WEX_INT)
// For wrappers, whose own names start with zu_gunicode_: #operation would publish that name, so
// the script name is given as text.
#define ZU_UNICODE_BINDAS(c, name, wrapper, ...)                                                                       \
    ZU_WEX_BINDCHECKEDAS(c, name, wrapper, unicodefile __VA_OPT__(, ) __VA_ARGS__)

int zu_unicode_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_UNICODE_BIND(c, zu_unicode_ginstall, .answer = zu_wexanswer_zero);
    // Without options only the first argument is checked, and a null one gives 0.
    ZU_UNICODE_BIND(c, zu_unicode_getchar);
    ZU_UNICODE_BIND(c, zu_unicode_setchar);
    ZU_UNICODE_BINDCHANGE(c, zu_unicode_clear, 1);
    // 0b11 covers dst and src, so a null src is reported too and dst stays as it was.
    ZU_UNICODE_BINDCHANGE(c, zu_unicode_copy, 0b11);
    // An empty string has size 0, so null answers -1 to be told apart. The C++ function alone
    // would give 0 for both.
    ZU_UNICODE_BIND(c, zu_unicode_getsize, .fail = -1);
    ZU_UNICODE_BIND(c, zu_unicode_getcrc);
    ZU_UNICODE_BIND(c, zu_unicode_getcrccase);
    ZU_UNICODE_BINDCHANGE(c, zu_unicode_append, 0b11);
    ZU_UNICODE_BINDCHANGE(c, zu_unicode_appendcr, 1);
    ZU_UNICODE_BINDCHANGE(c, zu_unicode_appendtab, 1);
    ZU_UNICODE_BINDCHANGE(c, zu_unicode_appendchar, 1);
    ZU_UNICODE_BIND(c, zu_unicode_appenddirseparator);
    ZU_UNICODE_BIND(c, zu_unicode_cmp, .handles = 0b11, .fail = -1);
    ZU_UNICODE_BIND(c, zu_unicode_cmpcase, .handles = 0b11, .fail = -1);
    // A single .fail value cannot give 0 for a null text and -1 for a null needle, so the searches
    // use the plain form and their wrappers do the checks.
    ZU_WEX_BINDAS(c, "zu_unicode_find", zu_gunicode_find);
    ZU_WEX_BINDAS(c, "zu_unicode_findcase", zu_gunicode_findcase);
    ZU_WEX_BINDAS(c, "zu_unicode_findwordonly", zu_gunicode_findwordonly);
    ZU_WEX_BINDAS(c, "zu_unicode_findcasewordonly", zu_gunicode_findcasewordonly);
    // All three strings must be there: the text, the old part and the new part.
    ZU_UNICODE_BIND(c, zu_unicode_replace, .handles = 0b111, .fail = -1);
    ZU_UNICODE_BIND(c, zu_unicode_replacecase, .handles = 0b111, .fail = -1);
    ZU_UNICODE_BIND(c, zu_unicode_replacewordonly, .handles = 0b111, .fail = -1);
    ZU_UNICODE_BIND(c, zu_unicode_replacecasewordonly, .handles = 0b111, .fail = -1);
    // Also needs two different failure answers, so its wrapper does the checks; start and count
    // are numbers and may be 0.
    ZU_WEX_BINDAS(c, "zu_unicode_middle", zu_gunicode_middle);
    ZU_UNICODE_BIND(c, zu_unicode_ucase);
    ZU_UNICODE_BIND(c, zu_unicode_lcase);
    ZU_UNICODE_BIND(c, zu_unicode_ltrim);
    ZU_UNICODE_BIND(c, zu_unicode_rtrim);
    ZU_UNICODE_BIND(c, zu_unicode_dectoint, .fail = -1);
    ZU_UNICODE_BIND(c, zu_unicode_inttodec);
    ZU_UNICODE_BIND(c, zu_unicode_inttohex);
    ZU_UNICODE_BIND(c, zu_unicode_inttobin);
    ZU_UNICODE_BINDAS(c, "zu_unicode_longtodec", zu_gunicode_longtodec);
    ZU_UNICODE_BINDAS(c, "zu_unicode_longtohex", zu_gunicode_longtohex);
    ZU_UNICODE_BINDAS(c, "zu_unicode_longtobin", zu_gunicode_longtobin);
    ZU_UNICODE_BIND(c, zu_unicode_floattodec);
    // The mask leaves value out, because 0 is a number to append here and not a null address.
    ZU_UNICODE_BINDCHANGE(c, zu_unicode_appenddec, 1);
    ZU_UNICODE_BINDCHANGE(c, zu_unicode_appendhex, 1);
    ZU_UNICODE_BINDCHANGE(c, zu_unicode_appendbin, 1);
    // These wrappers return nothing, so unlike the int forms above they need no zero answer, only
    // the -1 for a null address.
    ZU_UNICODE_BINDAS(c, "zu_unicode_appendlongdec", zu_gunicode_appendlongdec, .fail = -1);
    ZU_UNICODE_BINDAS(c, "zu_unicode_appendlonghex", zu_gunicode_appendlonghex, .fail = -1);
    ZU_UNICODE_BINDAS(c, "zu_unicode_appendlongbin", zu_gunicode_appendlongbin, .fail = -1);
    ZU_UNICODE_BINDCHANGE(c, zu_unicode_appendfloat, 1);
    ZU_UNICODE_BIND(c, zu_unicode_getfiledirectory, .handles = 0b11, .fail = -1);
    ZU_UNICODE_BIND(c, zu_unicode_getfilename, .handles = 0b11, .fail = -1);
    ZU_UNICODE_BIND(c, zu_unicode_getfileextension, .handles = 0b11, .fail = -1);
    ZU_UNICODE_BIND(c, zu_unicode_convertstr, .handles = 0b11, .fail = -1);
    // An int32_t looks the same as an int to C++, so the long kind has to be named;
    // zu_unicode_dectoint runs the same reader without it.
    ZU_UNICODE_BIND(c, zu_unicode_dectolong, .fail = -1, .kind = ZU_WEX_LONG);
    ZU_UNICODE_BIND(c, zu_unicode_dectofloat, .fail = -1);
    return 0;
}
