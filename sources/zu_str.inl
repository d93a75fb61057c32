// Velkoran Zu strings: the one implementation behind the 8-bit (zu_str) and
// 16-bit (zu_unicode) string operations, written once over the unit type.
// Private to zu_str.cpp and zu_unicode.cpp.
//
// Every buffer is 512 units; text is at most 511 units and a 0. Readers are
// bounded by the buffer (never past unit 511), writers stop at 511 units.
#pragma once

#include "zu_str.h"
#include "zu_sys.h"
#include "zu_types.h"

#include <cmath>
#include <cstring>

namespace zu_strcore {

constexpr int SIZE = ZU_STRSIZE;
constexpr int MAXLEN = ZU_STRSIZE - 1;

// A unit's value: bytes count 0 to 255, never negative.
inline uint32_t unit(char c) { return static_cast<uint8_t>(c); }
inline uint32_t unit(uint16_t c) { return c; }

// Ordering key of a folded unit: the 8-bit strings compare signed bytes
// (128 to 255 sort first), the 16-bit ones unsigned units.
inline int sortkey(char, uint32_t u) { return static_cast<int8_t>(static_cast<uint8_t>(u)); }
inline int sortkey(uint16_t, uint32_t u) { return static_cast<int>(u); }

inline uint32_t lower(uint32_t u) { return u + (static_cast<uint32_t>(u - 'A' < 26u) << 5); }
inline uint32_t upper(uint32_t u) { return u - (static_cast<uint32_t>(u - 'a' < 26u) << 5); }
// Folding a byte through a table keeps the case-insensitive loops short.
struct foldtable {
    uint8_t lower[256];
    constexpr foldtable() : lower()
    {
        for (int i = 0; i < 256; i++)
            lower[i] = static_cast<uint8_t>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    }
};
inline constexpr foldtable fold{};
inline uint32_t lowerunit(char c) { return fold.lower[static_cast<uint8_t>(c)]; }
inline uint32_t lowerunit(uint16_t c) { return lower(c); }

inline bool isdecdigit(uint32_t u) { return u >= '0' && u <= '9'; }
inline bool isword(uint32_t u) { return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || isdecdigit(u) || u == '_'; }
inline bool isblankunit(uint32_t u) { return u == ' ' || u == '\t'; }
inline bool isseparator(uint32_t u) { return u == '/' || u == '\\' || u == ':'; }
inline bool issign(uint32_t u) { return u == '-' || u == '+' || u == '~'; }

inline int hexdigit(uint32_t u)
{
    if (isdecdigit(u)) return static_cast<int>(u - '0');
    if (u >= 'a' && u <= 'f') return static_cast<int>(u - 'a' + 10);
    if (u >= 'A' && u <= 'F') return static_cast<int>(u - 'A' + 10);
    return -1;
}

// Units before the first 0, at most max.
template <typename C> inline int length(const C *s, int max)
{
    int n = 0;
    while (n < max && s[n] != 0)
        n++;
    return n;
}
template <> inline int length<char>(const char *s, int max) { return static_cast<int>(strnlen(s, max)); }

// End of a destination. An unterminated buffer gets its terminator in unit
// 511 and nothing more may happen: -1.
template <typename C> inline int endof(C *dst)
{
    int n = length(dst, SIZE);
    if (n == SIZE) {
        dst[MAXLEN] = 0;
        return -1;
    }
    return n;
}

// Appends at most count units of src (fewer at its terminator), cut at 511.
template <typename C> inline C *appendn(C *dst, const C *src, int count)
{
    int n = endof(dst);
    if (n < 0 || n >= MAXLEN || src == nullptr) return dst;
    int room = MAXLEN - n;
    int m = length(src, count < room ? count : room);
    memmove(dst + n, src, m * sizeof(C));
    dst[n + m] = 0;
    return dst;
}

template <typename C> inline C *append(C *dst, const C *src) { return appendn(dst, src, MAXLEN); }

template <typename C> inline C *appendchar(C *dst, int value)
{
    int n = endof(dst);
    if (n < 0 || n >= MAXLEN) return dst;
    dst[n] = static_cast<C>(value);
    dst[n + 1] = 0;
    return dst;
}

template <typename C> inline void appenddirseparator(C *dst)
{
    if (dst == nullptr) return;
    int n = endof(dst);
    if (n < 0 || n >= MAXLEN) return;
    if (n > 0 && dst[n - 1] == '/') return;
    dst[n] = '/';
    dst[n + 1] = 0;
}

template <typename C> inline int getunit(const C *s, int position)
{
    if (s == nullptr || static_cast<unsigned>(position) >= static_cast<unsigned>(SIZE)) return 0;
    return static_cast<int>(unit(s[position]));
}

template <typename C> inline void setunit(C *s, int position, int value)
{
    if (s == nullptr || static_cast<unsigned>(position) >= static_cast<unsigned>(SIZE)) return;
    s[position] = static_cast<C>(value);
}

template <typename C> inline C *copy(C *dst, const C *src)
{
    if (dst == nullptr) return dst;
    if (src == nullptr) {
        dst[0] = 0;
        return dst;
    }
    int n = length(src, MAXLEN);
    memmove(dst, src, n * sizeof(C));
    dst[n] = 0;
    return dst;
}

template <typename C> inline int cmp(const C *a, const C *b)
{
    if (a == nullptr || b == nullptr) return -1;
    for (int i = 0; i < SIZE; i++) {
        if (a[i] != b[i]) return -1;
        if (a[i] == 0) return 0;
    }
    return -1;
}

template <typename C> inline int cmpcase(const C *a, const C *b)
{
    if (a == nullptr && b == nullptr) return 0;
    if (a == nullptr || b == nullptr) return -1;
    for (int i = 0; i < SIZE; i++) {
        uint32_t la = lowerunit(a[i]), lb = lowerunit(b[i]);
        if (la == lb) {
            if (la == 0) return 0; // both ended
            continue;
        }
        // A prefix sorts first, whatever the other string goes on with.
        if (la == 0) return -1;
        if (lb == 0) return 1;
        return sortkey(C(), la) < sortkey(C(), lb) ? -1 : 1;
    }
    return -1;
}

// CRC-32 of the low bytes of the text; bounded by the buffer.
template <typename C> inline uint32_t getcrc(const C *s, bool nocase)
{
    if (s == nullptr) return 0;
    uint32_t crc = 0;
    for (int i = 0; i < SIZE && s[i] != 0; i++) {
        uint32_t u = unit(s[i]);
        if (nocase) u = lower(u);
        crc = zu_sys_getcrc(crc, static_cast<uint8_t>(u));
    }
    return crc;
}

// First p in 0..n-m where the m units of needle stand in text (n units).
template <typename C> inline int findin(const C *text, int n, const C *needle, int m, bool nocase)
{
    if (n == 0 || m > n) return -1;
    for (int p = 0; p <= n - m; p++) {
        int k = 0;
        if (nocase) {
            while (k < m && lower(unit(text[p + k])) == lower(unit(needle[k])))
                k++;
        } else {
            while (k < m && text[p + k] == needle[k])
                k++;
        }
        if (k == m) return p;
    }
    return -1;
}

template <typename C> inline int find(const C *text, const C *needle, bool nocase)
{
    if (text == nullptr || needle == nullptr) return -1;
    return findin(text, length(text, MAXLEN), needle, length(needle, MAXLEN), nocase);
}

// An occurrence whose neighbours are not word units; a rejected one makes
// the search go on in the text after its first unit.
template <typename C> inline int findwordonly(const C *text, const C *needle, bool nocase)
{
    if (text == nullptr || needle == nullptr) return -1;
    int n = length(text, MAXLEN), m = length(needle, MAXLEN);
    int p = findin(text, n, needle, m, nocase);
    while (p >= 0) {
        bool before = p == 0 || !isword(unit(text[p - 1]));
        bool after = p + m >= n || !isword(unit(text[p + m]));
        if (before && after) return p;
        if (p + 1 >= n) return -1;
        int q = findin(text + p + 1, n - p - 1, needle, m, nocase);
        if (q < 0) return -1;
        p = p + 1 + q;
    }
    return -1;
}

template <typename C> inline int middle(C *dst, const C *src, int start, int count)
{
    if (dst == nullptr) return 0;
    if (src == nullptr || count < 1 || start < 0) {
        dst[0] = 0;
        return 0;
    }
    int n = length(src, MAXLEN);
    if (start >= n) {
        dst[0] = 0;
        return 0;
    }
    if (count > n - start) count = n - start;
    memmove(dst, src + start, count * sizeof(C));
    dst[count] = 0;
    return count - 1;
}

// Replaces the first occurrence (found as the search of the given kind
// finds it); the result is cut at 511 units.
template <typename C> inline int replace(C *s, const C *old, const C *with, bool nocase, bool wordonly)
{
    if (s == nullptr || old == nullptr) return -1;
    int p = wordonly ? findwordonly(s, old, nocase) : find(s, old, nocase);
    if (p < 0) return -1;
    int n = length(s, MAXLEN), m = length(old, MAXLEN);
    C scratch[SIZE];
    middle(scratch, s, 0, p);
    if (with != nullptr) append(scratch, with);
    appendn(scratch, s + p + m, n - p - m);
    copy(s, static_cast<const C *>(scratch));
    return p;
}

template <typename C> inline void ucase(C *s)
{
    if (s == nullptr) return;
    int n = length(s, MAXLEN);
    for (int i = 0; i < n; i++)
        s[i] = static_cast<C>(upper(unit(s[i])));
}

template <typename C> inline void lcase(C *s)
{
    if (s == nullptr) return;
    int n = length(s, MAXLEN);
    for (int i = 0; i < n; i++)
        s[i] = static_cast<C>(lower(unit(s[i])));
}

// Every blank and tab becomes a terminator: the text ends before its first.
template <typename C> inline void rtrim(C *s)
{
    if (s == nullptr) return;
    for (int i = length(s, MAXLEN) - 1; i >= 0; i--)
        if (isblankunit(unit(s[i]))) s[i] = 0;
}

// Drops the blanks and tabs that open the text.
template <typename C> inline void ltrim(C *s)
{
    if (s == nullptr) return;
    int n = length(s, MAXLEN), k = 0;
    while (k < n && isblankunit(unit(s[k])))
        k++;
    if (k == 0) return;
    memmove(s, s + k, (n - k) * sizeof(C));
    s[n - k] = 0;
}

// Number reading. Every reader takes the most units it may look at, so an
// exponent read from the middle of a full buffer stays inside it.
template <typename C> struct reader {
    const C *s;
    int n;
    uint32_t at(int i) const { return i >= 0 && i < n ? unit(s[i]) : 0; }
    bool ishex() const { return (n >= 3 && at(0) == '0' && at(1) == 'x') || (n >= 4 && at(1) == '0' && at(2) == 'x'); }
    bool isbin() const
    {
        return (n >= 3 && at(0) == '0' && at(1) == 'b') || (n >= 4 && at(0) == '-' && at(1) == '0' && at(2) == 'b');
    }
    bool hasdot() const
    {
        for (int i = 0; i < n; i++)
            if (s[i] == '.') return true;
        return false;
    }
    uint32_t hex() const
    {
        uint32_t v = 0;
        for (int i = issign(at(0)) ? 3 : 2, d; (d = hexdigit(at(i))) >= 0; i++)
            v = v * 16 + d;
        return v;
    }
    // Binary digits; i is left on the unit after them.
    uint32_t bin(int &i) const
    {
        uint32_t v = 0;
        for (i = at(0) == '-' ? 3 : 2; at(i) == '0' || at(i) == '1'; i++)
            v = v * 2 + (at(i) - '0');
        return v;
    }
};

// The first unit's effect: "-" negates, "~" complements.
inline int32_t applyfirst(uint32_t first, uint32_t v)
{
    if (first == '-') return static_cast<int32_t>(0u - v);
    if (first == '~') return static_cast<int32_t>(~v);
    return static_cast<int32_t>(v);
}

// v x 10 (or / 10, truncating) |e| times. Stops once v is 0: a product
// wraps to 0 within 32 steps and a quotient reaches it within 10.
inline int32_t intexponent(int32_t v, int32_t e)
{
    if (e > 0) {
        uint32_t u = static_cast<uint32_t>(v);
        for (int32_t k = 0; k < e && u != 0; k++)
            u *= 10;
        return static_cast<int32_t>(u);
    }
    for (int64_t k = 0; k < -static_cast<int64_t>(e) && v != 0; k++)
        v /= 10;
    return v;
}

// The same in single precision; 0 and infinity no longer change.
inline float floatexponent(float v, int32_t e)
{
    if (e > 0) {
        for (int32_t k = 0; k < e && v != 0.0f && !std::isinf(v); k++)
            v = v * 10.0f;
    } else {
        for (int64_t k = 0; k < -static_cast<int64_t>(e) && v != 0.0f && !std::isinf(v); k++)
            v = v / 10.0f;
    }
    return v;
}

template <typename C> int32_t readint(const C *s, int max);

template <typename C> float readfloat(const C *s, int max)
{
    if (s == nullptr) return 0.0f;
    reader<C> r{s, length(s, max)};
    uint32_t first = r.at(0);
    if (r.ishex()) return static_cast<float>(applyfirst(first, r.hex()));
    if (r.isbin()) {
        int i;
        int32_t v = static_cast<int32_t>(r.bin(i));
        if (r.at(i) == 'E' || r.at(i) == 'e') v = intexponent(v, readint(s + i + 1, r.n - i - 1));
        return static_cast<float>(applyfirst(first, static_cast<uint32_t>(v)));
    }
    int i = issign(first) ? 1 : 0;
    float v = 0.0f;
    for (; isdecdigit(r.at(i)); i++)
        v = v * 10.0f + static_cast<float>(r.at(i) - '0');
    if (r.at(i) == '.') {
        i++;
        float w = 10.0f;
        // Reading ends on the sixth fraction digit itself.
        for (int k = 1; k <= 6 && isdecdigit(r.at(i)); k++) {
            v = v + static_cast<float>(r.at(i) - '0') / w;
            w = w * 10.0f;
            if (k < 6) i++;
        }
    }
    if (r.at(i) == 'E' || r.at(i) == 'e') v = floatexponent(v, readint(s + i + 1, r.n - i - 1));
    if (first == '-') return -v;
    if (first == '~') return static_cast<float>(~zu_ftoi(v));
    return v;
}

template <typename C> int32_t readint(const C *s, int max)
{
    if (s == nullptr) return 0;
    reader<C> r{s, length(s, max)};
    if (r.hasdot()) return zu_ftoi(readfloat(s, max));
    uint32_t first = r.at(0);
    if (r.ishex()) return applyfirst(first, r.hex());
    if (r.isbin()) {
        int i;
        return applyfirst(first, r.bin(i));
    }
    uint32_t v = 0;
    for (int i = issign(first) ? 1 : 0; isdecdigit(r.at(i)); i++)
        v = v * 10 + (r.at(i) - '0');
    return applyfirst(first, v);
}

// Number writing.
template <typename C> inline C *inttodec(C *dst, int32_t value)
{
    if (dst == nullptr) return nullptr;
    C *p = dst;
    uint32_t u = static_cast<uint32_t>(value);
    if (value < 0) {
        *p++ = '-';
        u = 0u - u;
    }
    char digits[10];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    while (k > 0)
        *p++ = static_cast<C>(digits[--k]);
    *p = 0;
    return p;
}

template <typename C> inline void inttohex(C *dst, int32_t value)
{
    if (dst == nullptr) return;
    uint32_t u = static_cast<uint32_t>(value);
    dst[0] = '0';
    dst[1] = 'x';
    for (int i = 0; i < 8; i++)
        dst[2 + i] = static_cast<C>("0123456789abcdef"[(u >> (28 - 4 * i)) & 15]);
    dst[10] = 0;
}

template <typename C> inline void inttobin(C *dst, int32_t value)
{
    if (dst == nullptr) return;
    uint32_t u = static_cast<uint32_t>(value);
    dst[0] = '0';
    dst[1] = 'b';
    for (int i = 0; i < 32; i++)
        dst[2 + i] = static_cast<C>('0' + ((u >> (31 - i)) & 1));
    dst[34] = 0;
}

// Five decimals, digits truncated, all in single precision: every step
// tries k x 10^9 <= x <= (k + 1) x 10^9 with the float values of the bounds.
template <typename C> inline void floattodec(C *dst, float x)
{
    if (dst == nullptr) return;
    static const float bound[11] = {0.0f,          1000000000.0f, 2000000000.0f, 3000000000.0f,
                                    4000000000.0f, 5000000000.0f, 6000000000.0f, 7000000000.0f,
                                    8000000000.0f, 9000000000.0f, 10000000000.0f};
    C *p = dst;
    if (x < 0.0f) {
        *p++ = '-';
        x = -x;
    }
    if (x > 10000000000.0f) {
        for (const char *t = "10000000000.0"; *t != 0; t++)
            *p++ = static_cast<C>(*t);
        *p = 0;
        return;
    }
    auto step = [&](float &v) -> int {
        for (int k = 9; k >= 1; k--) {
            if (bound[k] <= v && v <= bound[k + 1]) {
                v = v - bound[k];
                return k;
            }
        }
        return 0;
    };
    bool written = false;
    for (int i = 0; i < 10; i++) {
        int k = step(x);
        if (k != 0 || written) {
            *p++ = static_cast<C>('0' + k);
            written = true;
        }
        x = x * 10.0f;
    }
    if (!written) *p++ = '0';
    *p++ = '.';
    for (int i = 0; i < 5; i++) {
        *p++ = static_cast<C>('0' + step(x));
        x = x * 10.0f;
    }
    *p = 0;
}

// Paths.
template <typename C> inline int lastseparator(const C *s, int n)
{
    for (int i = n - 1; i >= 0; i--)
        if (isseparator(unit(s[i]))) return i;
    return -1;
}

template <typename C> inline void getfiledirectory(C *dst, const C *path)
{
    if (dst == nullptr) return;
    copy(dst, path);
    dst[lastseparator(dst, length(dst, MAXLEN)) + 1] = 0;
}

template <typename C> inline void getfilename(C *dst, const C *path)
{
    if (dst == nullptr) return;
    int start = 0, count = 0;
    if (path != nullptr) {
        int n = length(path, MAXLEN);
        start = lastseparator(path, n) + 1;
        while (start + count < n && path[start + count] != '.')
            count++;
        memmove(dst, path + start, count * sizeof(C));
    }
    dst[count] = 0;
    dst[MAXLEN] = 0;
}

template <typename C> inline void getfileextension(C *dst, const C *path)
{
    if (dst == nullptr || path == nullptr) return;
    int n = length(path, MAXLEN), dot = n - 1;
    while (dot >= 0 && path[dot] != '.')
        dot--;
    int count = dot < 0 ? 0 : n - dot - 1;
    if (count > 0) memmove(dst, path + dot + 1, count * sizeof(C));
    dst[count] = 0;
}

// The field splitter of script-style lines: the keyword, then fields after
// a blank or "(", then after commas; quotes keep blanks and commas, a
// doubled quote is one; a comment start ends the line ("#" too when hash).

inline bool isquote(uint32_t c) { return c == '"' || c == '\''; }

template <typename C> bool iscommentstart(const C *line, int p, int n, bool hash)
{
    uint32_t c = unit(line[p]);
    if (c == ';' || (hash && c == '#')) return true;
    return c == '/' && p + 1 < n && (line[p + 1] == '/' || line[p + 1] == '*');
}

// Field n of the line: the separator code, or -1.
template <typename C> int getfield(C *field, const C *line, int n, bool hash, zu_tstrfieldcursor *cursor = nullptr)
{
    if (field == nullptr) return -1;
    field[0] = 0;
    if (line == nullptr || n < 0) return -1;
    int len = 0, p = 0, from = 0;
    bool callform = false;
    if (cursor != nullptr && cursor->line == line && cursor->i <= n) {
        len = cursor->len;
        p = cursor->p;
        callform = cursor->callform;
        from = cursor->i;
    } else {
        while (len < ZU_STRSIZE - 1 && line[len] != 0)
            len++;
    }
    for (int i = from; i < n; i++) {
        for (;;) {
            if (p >= len || iscommentstart(line, p, len, hash)) return -1;
            uint32_t c = unit(line[p]);
            if (c == ',' && i == 0) return -1;
            if (c != ' ' && c != ',' && !(c == '(' && i == 1)) break;
            p++;
        }
        uint32_t quote = 0;
        for (;;) {
            if (p >= len) return -1;
            uint32_t c = unit(line[p]);
            if (quote != 0) {
                p++;
                if (c != quote) continue;
                if (p < len && unit(line[p]) == quote) {
                    p++;
                    continue;
                }
                break; // the closing quote ends a skipped field at once
            }
            if (iscommentstart(line, p, len, hash)) return -1;
            if (c == ',') break;
            if (i == 0 && c == ' ') break;
            if (i == 0 && c == '(') {
                callform = true;
                break;
            }
            if (isquote(c)) quote = c;
            p++;
        }
    }
    if (cursor != nullptr) {
        cursor->line = line;
        cursor->i = n;
        cursor->p = p;
        cursor->len = len;
        cursor->callform = callform;
    }

    int code = 0;
    for (;;) {
        if (p >= len || iscommentstart(line, p, len, hash)) return -1;
        uint32_t c = unit(line[p]);
        if (c == ',') {
            if (n == 0) return -1;
            code = 44;
        } else if (c == ' ' || (c == '(' && n == 1)) {
            if (code == 0) code = 32;
        } else {
            break;
        }
        p++;
    }
    int k = 0;
    uint32_t quote = 0;
    // A field read to its end leaves the cursor on the next one, so that
    // reading the fields in order scans each once. Skipping ends a quoted
    // field at its closing quote where reading goes on: the cursor then
    // stays where skipping would start, as before.
    bool quoted = false;
    auto advance = [&](bool opens) {
        if (cursor == nullptr || quoted) return;
        cursor->i = n + 1;
        cursor->p = p;
        cursor->callform = callform || opens;
    };
    for (;;) {
        if (p >= len) break;
        uint32_t c = unit(line[p]);
        if (quote != 0) {
            p++;
            if (c == quote) {
                if (p < len && unit(line[p]) == quote) {
                    p++;
                } else {
                    quote = 0;
                    code |= 0x80;
                    continue;
                }
            }
            if (k < ZU_STRSIZE - 1) field[k++] = static_cast<C>(c);
            continue;
        }
        if (iscommentstart(line, p, len, hash) || c == ',') {
            field[k] = 0;
            advance(false);
            return code;
        }
        if (isquote(c)) {
            quote = c;
            quoted = true;
            code |= 0x80;
            p++;
            continue;
        }
        if (n == 0 && (c == ' ' || c == '(')) {
            field[k] = 0;
            advance(c == '(');
            return k == 0 ? -1 : code;
        }
        p++;
        if (c != ' ' && k < ZU_STRSIZE - 1) field[k++] = static_cast<C>(c);
    }
    field[k] = 0;
    if (quote != 0) return -1;
    advance(false);
    if (!callform || n == 0) return code;
    // The last argument of a call closes the parenthesis.
    if (k == 0 || field[k - 1] != ')') {
        field[0] = 0;
        return -1;
    }
    field[--k] = 0;
    if (k > 0) return code;
    int low = code & 0x7f;
    return (code & 0x80) != 0 && (low == 32 || low == 44) ? code : -1;
}

} // namespace zu_strcore
