// Velkoran Zu 16-bit strings.
#include "zu_unicode.h"

#include "zu_str.inl"

namespace core = zu_strcore;

int zu_unicode_getchar(const uint16_t *src, int index) { return core::getunit(src, index); }
void zu_unicode_setchar(uint16_t *src, int index, int value) { core::setunit(src, index, value); }

void zu_unicode_clear(uint16_t *string)
{
    // Only the first unit is written; the old text stays in the buffer behind the 0.
    if (string != nullptr) string[0] = 0;
}

uint16_t *zu_unicode_copy(uint16_t *dst, const uint16_t *src) { return core::copy(dst, src); }

// MAXLEN bounds the scan, and a null string counts as empty.
int zu_unicode_getsize(const uint16_t *string) { return string == nullptr ? 0 : core::length(string, core::MAXLEN); }

// The flag is all that separates the two. As only low bytes are hashed, units 0x0130 and 0x0030
// both count as 0x30, so equal CRCs do not prove equal strings.
uint32_t zu_unicode_getcrc(const uint16_t *text) { return core::getcrc(text, false); }
uint32_t zu_unicode_getcrccase(const uint16_t *text) { return core::getcrc(text, true); }

uint16_t *zu_unicode_append(uint16_t *dst, const uint16_t *src)
{
    // A null dst comes straight back without reaching the core, so a chain of appends that starts
    // from null stays null to its end.
    return dst == nullptr ? dst : core::append(dst, src);
}
// The unit added is 10, a line feed, with no 13 before it. The null test is left to
// zu_unicode_appendchar, as it is for the tab.
uint16_t *zu_unicode_appendcr(uint16_t *dst) { return zu_unicode_appendchar(dst, 10); }
uint16_t *zu_unicode_appendtab(uint16_t *dst) { return zu_unicode_appendchar(dst, 9); }
uint16_t *zu_unicode_appendchar(uint16_t *dst, int value)
{
    return dst == nullptr ? dst : core::appendchar(dst, value);
}
void zu_unicode_appenddirseparator(uint16_t *dst) { core::appenddirseparator(dst); }

int zu_unicode_cmp(const uint16_t *a, const uint16_t *b) { return core::cmp(a, b); }
int zu_unicode_cmpcase(const uint16_t *dst, const uint16_t *src) { return core::cmpcase(dst, src); }

// The last argument chooses between the plain and the case form, here and in the word-only pair
// below.
int zu_unicode_find(const uint16_t *haystack, const uint16_t *needle) { return core::find(haystack, needle, false); }
int zu_unicode_findcase(const uint16_t *haystack, const uint16_t *needle) { return core::find(haystack, needle, true); }
int zu_unicode_findwordonly(const uint16_t *haystack, const uint16_t *needle)
{
    return core::findwordonly(haystack, needle, false);
}
int zu_unicode_findcasewordonly(const uint16_t *haystack, const uint16_t *needle)
{
    return core::findwordonly(haystack, needle, true);
}

int zu_unicode_replace(uint16_t *string, const uint16_t *oldtext, const uint16_t *newtext)
{
    // One core routine serves four functions: the first flag selects the case form, the second
    // whole words only. The string is changed in place and no size is passed, so it must be a full
    // tunicode buffer if the new text can make it longer.
    return core::replace(string, oldtext, newtext, false, false);
}
int zu_unicode_replacecase(uint16_t *string, const uint16_t *oldtext, const uint16_t *newtext)
{
    return core::replace(string, oldtext, newtext, true, false);
}
int zu_unicode_replacewordonly(uint16_t *string, const uint16_t *oldtext, const uint16_t *newtext)
{
    return core::replace(string, oldtext, newtext, false, true);
}
int zu_unicode_replacecasewordonly(uint16_t *string, const uint16_t *oldtext, const uint16_t *newtext)
{
    return core::replace(string, oldtext, newtext, true, true);
}

int zu_unicode_middle(uint16_t *dst, const uint16_t *src, int start, int count)
{
    return core::middle(dst, src, start, count);
}

void zu_unicode_ucase(uint16_t *string) { core::ucase(string); }
void zu_unicode_lcase(uint16_t *string) { core::lcase(string); }
void zu_unicode_ltrim(uint16_t *string) { core::ltrim(string); }
void zu_unicode_rtrim(uint16_t *string) { core::rtrim(string); }

// A long is an int32_t here, so both integer readers share one core call and have the same range.
int zu_unicode_dectoint(const uint16_t *string) { return core::readint(string, core::MAXLEN); }
int32_t zu_unicode_dectolong(const uint16_t *string) { return core::readint(string, core::MAXLEN); }
float zu_unicode_dectofloat(const uint16_t *string) { return core::readfloat(string, core::MAXLEN); }

// No size is passed to the number writers, so dst must have room for the longest text: a 32-bit
// value can take 32 units for its binary digits alone, before the ending 0.
void zu_unicode_inttodec(uint16_t *dst, int value) { core::inttodec(dst, value); }
void zu_unicode_inttohex(uint16_t *dst, int value) { core::inttohex(dst, value); }
void zu_unicode_inttobin(uint16_t *dst, int value) { core::inttobin(dst, value); }
void zu_unicode_longtodec(uint16_t *dst, int32_t value) { core::inttodec(dst, value); }
void zu_unicode_longtohex(uint16_t *dst, int32_t value) { core::inttohex(dst, value); }
void zu_unicode_longtobin(uint16_t *dst, int32_t value) { core::inttobin(dst, value); }
void zu_unicode_floattodec(uint16_t *string, float number) { core::floattodec(string, number); }

uint16_t *zu_unicode_appenddec(uint16_t *dst, int value)
{
    // The core writer starts at the beginning of its buffer and would overwrite dst, so the digits
    // are made apart and then joined: "n=" with 42 makes "42" in scratch, then "n=42" in dst.
    tunicode scratch;
    core::inttodec(scratch, value);
    return zu_unicode_append(dst, scratch);
}

uint16_t *zu_unicode_appendhex(uint16_t *dst, int value)
{
    tunicode scratch;
    core::inttohex(scratch, value);
    return zu_unicode_append(dst, scratch);
}

uint16_t *zu_unicode_appendbin(uint16_t *dst, int value)
{
    // A full tunicode leaves ample room for 32 binary digits.
    tunicode scratch;
    core::inttobin(scratch, value);
    return zu_unicode_append(dst, scratch);
}

// An int32_t passes through int unchanged, so the long forms need no code of their own.
uint16_t *zu_unicode_appendlongdec(uint16_t *dst, int32_t value) { return zu_unicode_appenddec(dst, value); }
uint16_t *zu_unicode_appendlonghex(uint16_t *dst, int32_t value) { return zu_unicode_appendhex(dst, value); }
uint16_t *zu_unicode_appendlongbin(uint16_t *dst, int32_t value) { return zu_unicode_appendbin(dst, value); }

uint16_t *zu_unicode_appendfloat(uint16_t *dst, float value)
{
    tunicode scratch;
    core::floattodec(scratch, value);
    return zu_unicode_append(dst, scratch);
}

void zu_unicode_getfiledirectory(uint16_t *dst, const uint16_t *path) { core::getfiledirectory(dst, path); }
void zu_unicode_getfilename(uint16_t *dst, const uint16_t *path) { core::getfilename(dst, path); }
void zu_unicode_getfileextension(uint16_t *dst, const uint16_t *path) { core::getfileextension(dst, path); }

void zu_unicode_convertstr(char *dst, const uint16_t *src)
{
    if (dst == nullptr) return;
    // Declared outside the loop because it also places the ending 0: a null src leaves it at 0 and
    // dst becomes empty.
    int n = 0;
    // The low byte is tested, not the whole unit: 0x0041, 0x0100, 0x0042 gives "A", since 0x0100
    // narrows to 0.
    if (src != nullptr)
        for (; n < core::MAXLEN && (src[n] & 255) != 0; n++)
            dst[n] = static_cast<char>(src[n] & 255);
    // The index can reach MAXLEN, so dst needs MAXLEN + 1 characters.
    dst[n] = 0;
}

// The final false is what keeps "#" an ordinary character.
int zu_unicode_getfield(uint16_t *field, const uint16_t *line, int n) { return core::getfield(field, line, n, false); }
