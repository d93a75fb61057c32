// Velkoran Zu bounded strings.
#include "zu_str.h"

#include "zu_str.inl"

namespace core = zu_strcore;

// This and most functions below are thin entry points over zu_strcore; the work done in this unit
// is the null checks kept out of the core, the scratch-based number appends, the CRC and the
// 16-bit widening.
int zu_str_getchar(const char *string, int position) { return core::getunit(string, position); }
void zu_str_setchar(char *string, int position, int value) { core::setunit(string, position, value); }

void zu_str_clear(char *string)
{
    if (string != nullptr) string[0] = 0;
}

char *zu_str_copy(char *dst, const char *src) { return core::copy(dst, src); }

// A null string counts as empty. The scan is given core::MAXLEN as its bound.
int zu_str_getsize(const char *string) { return string == nullptr ? 0 : core::length(string, core::MAXLEN); }

// A null dst is handed back before the core sees it, so nested appends pass a null through to the
// end.
char *zu_str_append(char *dst, const char *src) { return dst == nullptr ? dst : core::append(dst, src); }
// Despite the name, the character appended is code 10, a line feed, not 13.
char *zu_str_appendcr(char *dst) { return zu_str_appendchar(dst, 10); }
char *zu_str_appendtab(char *dst) { return zu_str_appendchar(dst, 9); }
char *zu_str_appendchar(char *dst, int value) { return dst == nullptr ? dst : core::appendchar(dst, value); }
void zu_str_appenddirseparator(char *dst) { core::appenddirseparator(dst); }

// The number is written into a scratch tstr first because zu_str_inttodec is told no destination
// size; the append then applies its own bound to dst. With dst "n=" and value 42, scratch holds
// "42" and dst becomes "n=42".
char *zu_str_appenddec(char *dst, int value)
{
    tstr scratch;
    zu_str_inttodec(scratch, value);
    return zu_str_append(dst, scratch);
}

char *zu_str_appendhex(char *dst, int value)
{
    tstr scratch;
    zu_str_inttohex(scratch, value);
    return zu_str_append(dst, scratch);
}

char *zu_str_appendbin(char *dst, int value)
{
    tstr scratch;
    zu_str_inttobin(scratch, value);
    return zu_str_append(dst, scratch);
}

char *zu_str_appendlongdec(char *dst, int32_t value) { return zu_str_appenddec(dst, value); }
char *zu_str_appendlonghex(char *dst, int32_t value) { return zu_str_appendhex(dst, value); }
char *zu_str_appendlongbin(char *dst, int32_t value) { return zu_str_appendbin(dst, value); }

char *zu_str_appendfloat(char *dst, float value)
{
    tstr scratch;
    zu_str_floattodec(scratch, value);
    return zu_str_append(dst, scratch);
}

int zu_str_cmp(const char *a, const char *b) { return core::cmp(a, b); }
int zu_str_cmpcase(const char *a, const char *b) { return core::cmpcase(a, b); }
namespace {

// slice[k][b]: byte b followed by k zero bytes through the CRC register
// (slice 0 is zu_sys_crctable), so that four bytes go through in one step.
struct tcrcslices {
    uint32_t slice[4][256];
};

// Built on the first call and kept for the life of the program; C++ makes the initialisation of a
// local static happen once even with several threads.
const tcrcslices &crcslices()
{
    static const tcrcslices made = [] {
        tcrcslices s{};
        for (int i = 0; i < 256; i++)
            s.slice[0][i] = zu_sys_crctable[i];
        // Each slice is made from the one before, so k must rise: slice[k] takes the register left
        // by slice[k - 1] and pushes one more zero byte through it.
        for (int k = 1; k < 4; k++)
            for (int i = 0; i < 256; i++)
                s.slice[k][i] = (s.slice[k - 1][i] >> 8) ^ zu_sys_crctable[s.slice[k - 1][i] & 255];
        return s;
    }();
    return made;
}

// The CRC of n bytes, four a step; names are hashed on every lookup.
template <bool NOCASE> uint32_t crcsized(const char *text, int n)
{
    const uint32_t(&s)[4][256] = crcslices().slice;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(text);
    uint32_t crc = 0;
    int i = 0;
    // Whole groups of four only: with n = 10 this loop takes bytes 0 to 7 and leaves two for the
    // loop below.
    for (; i + 4 <= n; i += 4) {
        // Assembled by shifts, the word has the first byte lowest on a host of either byte order
        // and needs no alignment of text.
        uint32_t w = (uint32_t)p[i] | (uint32_t)p[i + 1] << 8 | (uint32_t)p[i + 2] << 16 | (uint32_t)p[i + 3] << 24;
        if (NOCASE) {
            // A..Z folded in all four at once: bit 7 of each byte of ge says
            // at least 'A', of gt more than 'Z' (its low seven bits, so no
            // carry crosses a byte); bytes from 128 on stay.
            uint32_t low = w & 0x7f7f7f7fu;
            // The constants put the limits at bit 7: 'A' is 0x41 and 0x41 + 0x3f = 0x80, while 'Z'
            // is 0x5a and 0x5a + 0x25 = 0x7f, so 0x5b is the first to set it in gt. The largest
            // sum, 0x7f + 0x3f = 0xbe, stays within its byte.
            uint32_t ge = low + 0x3f3f3f3fu, gt = low + 0x25252525u;
            // The surviving 0x80 shifted right by two is 0x20, the distance from 'A' (0x41) to 'a'
            // (0x61). The ~w term excludes bytes such as 0xc1, whose low seven bits look like 'A'.
            w += (ge & ~gt & ~w & 0x80808080u) >> 2;
        }
        crc ^= w;
        // The lowest byte came first and has three bytes after it, hence slice 3; the last byte
        // has none after it and uses slice 0.
        crc = s[3][crc & 255] ^ s[2][(crc >> 8) & 255] ^ s[1][(crc >> 16) & 255] ^ s[0][crc >> 24];
    }
    // At most three bytes remain. They must fold exactly as the word step does, or a letter's case
    // would count or not depending on its position.
    for (; i < n; i++) {
        uint32_t u = p[i];
        if (NOCASE) u = core::lower(u);
        crc = zu_sys_getcrc(crc, (uint8_t)u);
    }
    return crc;
}

int boundedlength(const char *string) { return (int)strnlen(string, core::SIZE); }

} // namespace

// Null and the empty string both give 0, since the register starts at 0 and no byte changes it.
uint32_t zu_str_getcrc(const char *string)
{
    return string == nullptr ? 0 : crcsized<false>(string, boundedlength(string));
}
// The string tables save these hashes in their chunks, and the loader refuses a table whose stored
// hash differs from this result, so a change to the folding or the CRC makes saved tables
// unreadable.
uint32_t zu_str_getcrccase(const char *string)
{
    return string == nullptr ? 0 : crcsized<true>(string, boundedlength(string));
}
// No NUL is looked for: the caller's n decides, and that many bytes must be readable, up to
// core::SIZE. The result equals zu_str_getcrccase only if the text ends at n.
uint32_t zu_str_getcrccasesized(const char *text, int n)
{
    return text == nullptr || n <= 0 ? 0 : crcsized<true>(text, n > core::SIZE ? core::SIZE : n);
}

int zu_str_find(const char *haystack, const char *needle) { return core::find(haystack, needle, false); }
int zu_str_findcase(const char *haystack, const char *needle) { return core::find(haystack, needle, true); }
int zu_str_findwordonly(const char *haystack, const char *needle)
{
    return core::findwordonly(haystack, needle, false);
}
int zu_str_findcasewordonly(const char *haystack, const char *needle)
{
    return core::findwordonly(haystack, needle, true);
}

// The four replace functions share one core routine: the first flag is set by the case variants,
// the second by the word-only ones.
int zu_str_replace(char *string, const char *oldtext, const char *newtext)
{
    return core::replace(string, oldtext, newtext, false, false);
}
int zu_str_replacecase(char *string, const char *oldtext, const char *newtext)
{
    return core::replace(string, oldtext, newtext, true, false);
}
int zu_str_replacewordonly(char *string, const char *oldtext, const char *newtext)
{
    return core::replace(string, oldtext, newtext, false, true);
}
int zu_str_replacecasewordonly(char *string, const char *oldtext, const char *newtext)
{
    return core::replace(string, oldtext, newtext, true, true);
}

int zu_str_middle(char *dst, const char *src, int start, int count) { return core::middle(dst, src, start, count); }

void zu_str_ucase(char *string) { core::ucase(string); }
void zu_str_lcase(char *string) { core::lcase(string); }
void zu_str_ltrim(char *string) { core::ltrim(string); }
void zu_str_rtrim(char *string) { core::rtrim(string); }

int zu_str_dectoint(const char *string) { return core::readint(string, core::MAXLEN); }
int32_t zu_str_dectolong(const char *string) { return core::readint(string, core::MAXLEN); }
float zu_str_dectofloat(const char *string) { return core::readfloat(string, core::MAXLEN); }

char *zu_str_inttodec(char *dst, int value) { return core::inttodec(dst, value); }
void zu_str_inttohex(char *dst, int value) { core::inttohex(dst, value); }
void zu_str_inttobin(char *dst, int value) { core::inttobin(dst, value); }
char *zu_str_longtodec(char *dst, int32_t value) { return core::inttodec(dst, value); }
void zu_str_longtohex(char *dst, int32_t value) { core::inttohex(dst, value); }
void zu_str_longtobin(char *dst, int32_t value) { core::inttobin(dst, value); }
void zu_str_floattodec(char *dst, float value) { core::floattodec(dst, value); }

void zu_str_getfiledirectory(char *dst, const char *path) { core::getfiledirectory(dst, path); }
void zu_str_getfilename(char *dst, const char *path) { core::getfilename(dst, path); }
void zu_str_getfileextension(char *dst, const char *path) { core::getfileextension(dst, path); }

// A widening byte by byte, not a UTF-8 decode: a two-byte sequence becomes two units. dst needs
// one unit per character plus one for the terminator. A null src writes an empty string.
void zu_str_convertunicode(uint16_t *dst, const char *src)
{
    if (dst == nullptr) return;
    int n = src == nullptr ? 0 : core::length(src, core::MAXLEN);
    // The cast to uint8_t keeps bytes from 128 on positive: 0xe9 becomes 0x00e9, where a signed
    // char would give 0xffe9.
    for (int i = 0; i < n; i++)
        dst[i] = static_cast<uint8_t>(src[i]);
    dst[n] = 0;
}

int zu_str_getfield(char *field, const char *line, int n) { return core::getfield(field, line, n, true); }

// Splits by the same rules as zu_str_getfield. The cursor holds positions measured in the line, so
// text changed in the same buffer needs a fresh cursor.
int zu_str_getfieldfrom(char *field, const char *line, int n, zu_tstrfieldcursor *cursor)
{
    return core::getfield(field, line, n, true, cursor);
}
