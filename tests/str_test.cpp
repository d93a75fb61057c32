// Bounded strings: the 511-character limit and the repair of unterminated
// buffers, ordering, hashing, search and replace, number syntax, paths and
// the script bindings.
#include "zu_test.h"

#include "zu_str.h"

#include <cstring>
#include <string>

namespace {

// The count must not be negative: the cast to size_t would turn -1 into a huge length.
std::string repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// Copies the text with its terminator and checks no bound, so a text for a tstr may have at most
// 511 characters. Bytes behind the terminator keep their old values.
void set(char *s, const std::string &text) { memcpy(s, text.c_str(), text.size() + 1); }

// Reflected CRC-32 bit by bit, start 0, no final complement.
uint32_t crcreference(const void *data, size_t n)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < n; i++) {
        // The reflected form takes each byte in at the low end of the register and shifts right.
        crc ^= static_cast<const uint8_t *>(data)[i];
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in only when a one is shifted out. A register of 1 becomes 0xEDB88320 after one
        // step, a register of 2 becomes 1.
        for (int b = 0; b < 8; b++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc;
}

TEST(Str, CopyCutsAnUnterminatedSourceAt511)
{
    // Longer than a tstr and without a terminator, so only the copy's own limit can end it.
    char source[600];
    memset(source, 'a', sizeof source);
    tstr dst;
    memset(dst, 'z', sizeof dst);
    EXPECT_EQ(zu_str_copy(dst, source), dst);
    EXPECT_EQ(std::string(dst), repeat('a', 511));

    // A null source empties the destination, and the return value is still the destination.
    EXPECT_EQ(zu_str_copy(dst, nullptr), dst);
    EXPECT_STREQ(dst, "");
}

TEST(Str, CopyLeavesBytesAfterTheTerminator)
{
    tstr dst;
    memset(dst, 'z', sizeof dst);
    zu_str_copy(dst, "ab");
    // memcmp looks behind the terminator, where a string comparison would stop: the 'z' in the
    // fourth byte shows that the copy does not pad the rest of the buffer.
    EXPECT_EQ(memcmp(dst, "ab\0z", 4), 0);
}

TEST(Str, SizeNeverExceeds511)
{
    tstr s;
    memset(s, 'q', sizeof s);
    // All 512 bytes are non-zero here, yet the size is 511, because the last byte is reserved for
    // the terminator.
    EXPECT_EQ(zu_str_getsize(s), 511);
    set(s, "hello");
    EXPECT_EQ(zu_str_getsize(s), 5);
}

TEST(Str, AppendStopsAt511Characters)
{
    tstr s;
    set(s, repeat('a', 511));
    // No room is left, so the text stays as it is.
    zu_str_append(s, "xyz");
    EXPECT_EQ(std::string(s), repeat('a', 511));

    set(s, repeat('a', 510));
    zu_str_append(s, "xyz");
    EXPECT_EQ(std::string(s), repeat('a', 510) + "x");

    set(s, repeat('a', 300));
    tstr long1;
    set(long1, repeat('b', 400));
    zu_str_append(s, long1);
    // 300 characters leave room for 211 of the 400; the other 189 are dropped without notice.
    EXPECT_EQ(std::string(s), repeat('a', 300) + repeat('b', 211));

    set(s, repeat('a', 510));
    zu_str_appendchar(s, 'q');
    // The 'q' took the last free place, so the 'r' is lost.
    zu_str_appendchar(s, 'r');
    EXPECT_EQ(std::string(s), repeat('a', 510) + "q");
}

TEST(Str, AppendToAnUnterminatedBufferOnlyRepairsIt)
{
    tstr s;
    memset(s, 'k', sizeof s);
    zu_str_appendchar(s, '!');
    // The append writes the missing terminator over the 512th 'k'. That leaves 511 characters, a
    // full string, so the '!' finds no room.
    EXPECT_EQ(s[511], 0);
    EXPECT_EQ(std::string(s), repeat('k', 511));

    memset(s, 'k', sizeof s);
    zu_str_append(s, "more");
    EXPECT_EQ(std::string(s), repeat('k', 511));
}

TEST(Str, AppendSmallPieces)
{
    tstr s = "a";
    zu_str_appendcr(s);
    zu_str_appendtab(s);
    zu_str_appendchar(s, 0x141); // low byte only
    zu_str_appendchar(s, 0);     // no change
    EXPECT_STREQ(s, "a\n\tA");

    zu_str_clear(s);
    zu_str_appenddec(s, -12);
    zu_str_appendhex(s, 255);
    zu_str_appendlongbin(s, 1);
    zu_str_appendfloat(s, 0.5f);
    // The four pieces follow each other without separators: -12, then 0x with eight hex digits,
    // then 0b with 32 binary digits, then 0.5 with five decimals.
    EXPECT_STREQ(s, "-120x000000ff0b000000000000000000000000000000010.50000");
}

TEST(Str, AppendDirSeparator)
{
    // Only a slash at the end counts as a separator already there: a backslash or a colon still
    // gets a slash behind it, and so does an empty string.
    const struct {
        const char *before, *after;
    } cases[] = {{"", "/"}, {"a", "a/"}, {"a/", "a/"}, {"a\\", "a\\/"}, {"c:", "c:/"}};
    for (const auto &c : cases) {
        tstr s;
        set(s, c.before);
        zu_str_appenddirseparator(s);
        EXPECT_STREQ(s, c.after) << c.before;
    }
    tstr full;
    set(full, repeat('d', 511));
    zu_str_appenddirseparator(full);
    EXPECT_EQ(zu_str_getsize(full), 511);
    // In a full string the separator is dropped; it does not replace the last character.
    EXPECT_EQ(full[510], 'd');
}

TEST(Str, GetAndSetChar)
{
    tstr s = "ab";
    s[2] = 0;
    // Where char is signed this byte is negative, so reading it back as 200 shows that the result
    // is widened from an unsigned byte.
    s[300] = static_cast<char>(200);
    EXPECT_EQ(zu_str_getchar(s, 0), 'a');
    EXPECT_EQ(zu_str_getchar(s, 300), 200); // past the terminator, never negative
    // Valid positions run from 0 to 511. A read outside them gives 0, and a write outside them, as
    // below, changes nothing.
    EXPECT_EQ(zu_str_getchar(s, 512), 0);
    EXPECT_EQ(zu_str_getchar(s, -1), 0);
    // Only the low byte is stored: 0x178 becomes 0x78, which is 'x'.
    zu_str_setchar(s, 1, 0x178);
    EXPECT_EQ(s[1], 'x');
    zu_str_setchar(s, 512, 'y');
    zu_str_setchar(s, -1, 'y');
    EXPECT_STREQ(s, "ax");
}

TEST(Str, Compare)
{
    const char high[] = {static_cast<char>(200), 0};
    // The exact comparison only tells equal (0) from different (-1) and gives no order: "abd"
    // against "abc" is -1 both ways round. The case-folded one orders its texts with -1, 0 and 1.
    // It folds to lower case, which is why "[" (91) comes before "a" (97), and byte 200 sorts
    // before the letters as a negative char would. A single null gives -1 on either side; two
    // nulls are equal only for the folded one.
    const struct {
        const char *a, *b;
        int cmp, cmpcase;
    } cases[] = {
        {"abc", "abc", 0, 0},   {"abc", "abd", -1, -1}, {"abd", "abc", -1, 1},
        {"abc", "ABD", -1, -1}, {"b", "A", -1, 1},      {"Ab", "aB", -1, 0},
        {high, "A", -1, -1},    {"A", high, -1, 1},     {"ab", "abc", -1, -1},
        {"abc", "ab", -1, 1},   {"", "", 0, 0},         {"[", "a", -1, -1},
        {nullptr, "a", -1, -1}, {"a", nullptr, -1, -1}, {nullptr, nullptr, -1, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(zu_str_cmp(c.a, c.b), c.cmp) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
        EXPECT_EQ(zu_str_cmpcase(c.a, c.b), c.cmpcase) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
    }
}

TEST(Str, CompareStopsAfter512Positions)
{
    tstr a, b;
    memset(a, 'm', sizeof a);
    memset(b, 'm', sizeof b);
    // The contents are identical, but no terminator turns up within the buffer, so neither
    // comparison reports them as equal.
    EXPECT_EQ(zu_str_cmp(a, b), -1);
    EXPECT_EQ(zu_str_cmpcase(a, b), -1);
}

TEST(Str, CrcIsTheReflectedCrcFromZero)
{
    // Starting from 0 without a final complement, an empty text hashes to 0.
    EXPECT_EQ(zu_str_getcrc(""), 0u);
    EXPECT_EQ(zu_str_getcrc("123456789"), crcreference("123456789", 9));
    EXPECT_EQ(zu_str_getcrccase("Data/Level1.BSE"), zu_str_getcrc("data/level1.bse"));
    EXPECT_NE(zu_str_getcrc("Data"), zu_str_getcrc("data"));
    // The two bytes differ by 32, just as 'A' and 'a' do, so a fold that ignored the ASCII range
    // would make their hashes equal.
    const char high[] = {static_cast<char>(0xC9), 0};
    const char low[] = {static_cast<char>(0xE9), 0};
    EXPECT_NE(zu_str_getcrccase(high), zu_str_getcrccase(low)); // no folding beyond ASCII
}

// The reflected CRC of the text folded to lower case byte by byte: what the
// case-folded hashes, four characters a step, must give.
uint32_t crccasereference(const std::string &text, size_t n)
{
    // substr clips n to the length of the text, so a larger n hashes the whole text.
    std::string folded = text.substr(0, n);
    for (char &c : folded)
        if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
    return crcreference(folded.data(), folded.size());
}

// The hashes taken four characters a step are the byte-wise CRCs for every
// byte in every place of a step (the letters' neighbours '@' '[' '`' '{'
// and their high-bit twins among them) and for every length, with the
// length told or measured, folded or not.
TEST(Str, CrcFourAStepIsTheByteWiseCrcForEveryByteInEveryPlace)
{
    // The prefix of 0 to 3 characters moves the tested byte through each place of a four-byte
    // step.
    for (int place = 0; place < 4; place++)
        for (int c = 1; c < 256; c++) {
            // The byte comes back four positions later, in the same place of the next step. The
            // length is place + 5, so 5 to 8, which leaves tails of 1, 2, 3 and 0 bytes after the
            // full steps. Byte 0 is left out of the loop because it would end the text.
            std::string text = std::string((size_t)place, 'k') + (char)c + "Qz@" + (char)c;
            ASSERT_EQ(zu_str_getcrccase(text.c_str()), crccasereference(text, text.size()))
                << "byte " << c << " at " << place;
            ASSERT_EQ(zu_str_getcrccasesized(text.c_str(), (int)text.size()), crccasereference(text, text.size()))
                << "byte " << c << " at " << place;
            ASSERT_EQ(zu_str_getcrc(text.c_str()), crcreference(text.data(), text.size()))
                << "byte " << c << " at " << place;
        }
    std::string mixed;
    // The text grows by one character at the end of each pass, so pass n checks exactly n bytes.
    // It stops at 512, the most that the hash reads from an unterminated buffer.
    for (int n = 0; n <= 512; n++) {
        ASSERT_EQ(zu_str_getcrccasesized(mixed.c_str(), n), crccasereference(mixed, (size_t)n)) << n;
        ASSERT_EQ(zu_str_getcrccase(mixed.c_str()), crccasereference(mixed, (size_t)n)) << n;
        ASSERT_EQ(zu_str_getcrc(mixed.c_str()), crcreference(mixed.data(), (size_t)n)) << n;
        mixed += "aZ[@Mq`{\xC1\xDA"[n % 10];
    }
}

TEST(Str, CrcStaysInsideTheBuffer)
{
    // Both members are char arrays, so the second starts right behind the 512 bytes of the first,
    // and one byte read too many would change the hash.
    struct {
        tstr text;
        char after[64];
    } block;
    memset(block.text, 'c', sizeof block.text);
    memset(block.after, 'd', sizeof block.after);
    // The hash covers all 512 bytes of an unterminated buffer, one more than the 511 that the size
    // function reports for it.
    EXPECT_EQ(zu_str_getcrc(block.text), crcreference(block.text, 512));
}

TEST(Str, Find)
{
    // An empty needle is found at 0, except in an empty text, where the result is -1. In "aXbab"
    // the first 'a' starts a match that fails, and the search goes on to position 3.
    const struct {
        const char *text, *needle;
        int find, findcase;
    } cases[] = {
        {"", "", -1, -1},        {"abc", "", 0, 0},     {"abc", "c", 2, 2},
        {"abc", "abcd", -1, -1}, {"aXbab", "ab", 3, 3}, {"hello World", "WORLD", -1, 6},
        {"abc", "abc", 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(zu_str_find(c.text, c.needle), c.find) << c.text << " / " << c.needle;
        EXPECT_EQ(zu_str_findcase(c.text, c.needle), c.findcase) << c.text << " / " << c.needle;
    }
}

TEST(Str, FindWholeWord)
{
    // Letters, digits and the underscore belong to a word, so "a_cat cat" matches only at 6 and
    // "x9cat" not at all, while the brackets of "(cat)" are word limits. A rejected place does not
    // end the search: "catcat cat" matches at 7.
    const struct {
        const char *text, *needle;
        int find, findcase;
    } cases[] = {
        {"a_cat cat", "cat", 6, 6}, {"cats", "cat", -1, -1}, {"CAT!", "cat", -1, 0},      {"cat", "cat", 0, 0},
        {"x9cat", "cat", -1, -1},   {"(cat)", "cat", 1, 1},  {"catcat cat", "cat", 7, 7},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(zu_str_findwordonly(c.text, c.needle), c.find) << c.text;
        EXPECT_EQ(zu_str_findcasewordonly(c.text, c.needle), c.findcase) << c.text;
    }
}

TEST(Str, Replace)
{
    tstr s = "one two one";
    // The result is the position of the match, or -1 when there is none. Only the first match is
    // replaced: the last "one" stays.
    EXPECT_EQ(zu_str_replace(s, "one", "three"), 0);
    EXPECT_STREQ(s, "three two one");
    EXPECT_EQ(zu_str_replace(s, "four", "x"), -1);
    EXPECT_STREQ(s, "three two one");
    EXPECT_EQ(zu_str_replacecase(s, "TWO", "2"), 6);
    EXPECT_STREQ(s, "three 2 one");

    set(s, "cats cat");
    // The "cat" inside "cats" is passed over, and the position returned is that of the whole word.
    EXPECT_EQ(zu_str_replacewordonly(s, "cat", "dog"), 5);
    EXPECT_STREQ(s, "cats dog");
    // An empty replacement deletes the word but leaves the space before it.
    EXPECT_EQ(zu_str_replacecasewordonly(s, "DOG", ""), 5);
    EXPECT_STREQ(s, "cats ");
}

TEST(Str, ReplaceCutsAt511)
{
    tstr s, with;
    set(s, "ab" + repeat('x', 500));
    set(with, repeat('y', 20));
    // The 502 characters would grow to 521. The cut at 511 keeps the 'a', all 20 'y' and 490 of
    // the 500 'x'.
    EXPECT_EQ(zu_str_replace(s, "b", with), 1);
    EXPECT_EQ(std::string(s), "a" + repeat('y', 20) + repeat('x', 490));
}

TEST(Str, Middle)
{
    // The result is the number of copied characters less one, so "ell" gives 2. A result of 0
    // therefore stands both for one character and for none, and only the text tells them apart. A
    // count beyond the end is cut to what is left, and a negative start or a zero count gives an
    // empty text.
    const struct {
        const char *src;
        int start, count;
        const char *text;
        int result;
    } cases[] = {
        {"hello", 1, 3, "ell", 2},
        {"hello", 3, 10, "lo", 1},
        {"hello", 5, 1, "", 0},
        {"hello", 0, 1, "h", 0},
        {"hello", -1, 2, "", 0},
        {"hello", 1, 0, "", 0},
        {"hello", 0, 2147483647, "hello", 4},
    };
    for (const auto &c : cases) {
        // The old content shows up in the comparison if a case that copies nothing fails to empty
        // the destination.
        tstr dst = "junk";
        EXPECT_EQ(zu_str_middle(dst, c.src, c.start, c.count), c.result) << c.start << "," << c.count;
        EXPECT_STREQ(dst, c.text) << c.start << "," << c.count;
    }
    tstr dst = "junk";
    EXPECT_EQ(zu_str_middle(dst, nullptr, 0, 3), 0);
    EXPECT_STREQ(dst, "");
    tstr same = "abcdef";
    EXPECT_EQ(zu_str_middle(same, same, 2, 3), 2); // in place
    EXPECT_STREQ(same, "cde");
}

TEST(Str, CaseAndTrim)
{
    char s[] = "Mixed Case_09\xE9";
    zu_str_ucase(s);
    // Only ASCII letters change case; the byte 0xE9 passes through both conversions untouched.
    EXPECT_STREQ(s, "MIXED CASE_09\xE9");
    zu_str_lcase(s);
    EXPECT_STREQ(s, "mixed case_09\xE9");
    zu_str_ucase(nullptr);

    // The right trim cuts at the first space or tab, not just at trailing ones: "a b  " becomes
    // "a", and a text that starts with a blank becomes empty. The left trim removes only the
    // leading blanks.
    const struct {
        const char *before, *rtrim, *ltrim;
    } cases[] = {
        {"a b  ", "a", "a b  "}, {"  lead", "", "lead"},   {"tab\there", "tab", "tab\there"},
        {"\t x", "", "x"},       {"none", "none", "none"}, {"", "", ""},
    };
    for (const auto &c : cases) {
        tstr r, l;
        set(r, c.before);
        set(l, c.before);
        zu_str_rtrim(r);
        zu_str_ltrim(l);
        EXPECT_STREQ(r, c.rtrim) << '"' << c.before << '"';
        EXPECT_STREQ(l, c.ltrim) << '"' << c.before << '"';
    }
}

TEST(Str, ReadInteger)
{
    // Prefixes are case-sensitive, so "0X1F" stops after the 0. "~" complements the number, and
    // alone it complements 0 to -1. An exponent counts only after a decimal point: "2.5e1" is 25
    // but "1e5" is 1. Plain digits wrap in 32 bits, so 4294967297, which is 2^32 + 1, gives 1,
    // while a value with a decimal point is truncated towards zero and held at the int limits.
    const struct {
        const char *text;
        int value;
    } cases[] = {
        {"42", 42},
        {"-42", -42},
        {"+7", 7},
        {"~0", -1},
        {"~", -1},
        {"0x1F", 31},
        {"-0xff", -255},
        {"~0x0", -1},
        {"0X1F", 0},
        {"a0x5", 0},
        {"0b101", 5},
        {"-0b101", -5},
        {"+0b101", 0},
        {"0B101", 0},
        {"12abc", 12},
        {" 5", 0},
        {"1.9", 1},
        {"-1.9", -1},
        {"2.5e1", 25},
        {"0x", 0},
        {"", 0},
        {"4294967297", 1},
        {"0xffffffff", -1},
        {"-2147483648", INT32_MIN},
        {"1e5", 1},
        {"1.5e20", INT32_MAX},
        {"-1.5e20", INT32_MIN},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(zu_str_dectoint(c.text), c.value) << '"' << c.text << '"';
        EXPECT_EQ(zu_str_dectolong(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(zu_str_dectoint(nullptr), 0);
}

TEST(Str, ReadFloat)
{
    // Prefixed numbers are computed as integers: "0b111e-1" is 7 / 10 = 0, and "~2.5" is ~2 = -3
    // with the fraction ignored. At most six decimals are read, and after the sixth an exponent no
    // longer counts, so "1.123456e2" stays near 1.12. The comparison is exact, so the expected
    // values repeat the additions and multiplications one by one to get the same rounding.
    const struct {
        const char *text;
        float value;
    } cases[] = {
        {"1.5", 1.5f},
        {".5", 0.5f},
        {"-.5", -0.5f},
        {"2e3", 2000.0f},
        {"2.5E-1", 0.25f},
        {"0b11e2", 300.0f},
        {"-0b11e2", -300.0f},
        {"0b111e-1", 0.0f},
        {"5e", 5.0f},
        {"0x10", 16.0f},
        {"~2.5", -3.0f},
        {"abc", 0.0f},
        {"1.1234567", 1.0f + 0.1f + 0.02f + 0.003f + 0.0004f + 0.00005f + 0.000006f},
        {"1.123456e2", 1.0f + 0.1f + 0.02f + 0.003f + 0.0004f + 0.00005f + 0.000006f},
        {"1.12345e2", (1.0f + 0.1f + 0.02f + 0.003f + 0.0004f + 0.00005f) * 10.0f * 10.0f},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zu_str_dectofloat(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(zu_str_dectofloat(nullptr), 0.0f);
}

// Huge exponents take bounded time and give what the repeated steps give.
TEST(Str, HugeExponentsAreBounded)
{
    // isinf accepts both signs, so the negative case below checks only that the result is
    // infinite.
    EXPECT_TRUE(std::isinf(zu_str_dectofloat("1e2000000000")));
    EXPECT_TRUE(std::isinf(zu_str_dectofloat("-1e2000000000")));
    EXPECT_EQ(zu_str_dectofloat("1e-2000000000"), 0.0f);
    // This exponent is INT32_MIN, whose negation does not fit in 32 bits.
    EXPECT_EQ(zu_str_dectofloat("1e-2147483648"), 0.0f);
    // The zero mantissa must stay 0: multiplied by an infinite power of ten it would be NaN.
    EXPECT_EQ(zu_str_dectofloat("0e2000000000"), 0.0f);
    EXPECT_EQ(zu_str_dectofloat("0b1e2000000000"), 0.0f);   // 10^k wraps to 0 in 32 bits
    EXPECT_EQ(zu_str_dectofloat("0b1e31"), -2147483648.0f); // 10^31 mod 2^32 = 2^31
    EXPECT_EQ(zu_str_dectofloat("0b1e32"), 0.0f);
    EXPECT_EQ(zu_str_dectofloat("0b1e9"), 1000000000.0f);
    EXPECT_EQ(zu_str_dectofloat("0b1e10"), 1410065408.0f); // 10^10 mod 2^32
    EXPECT_EQ(zu_str_dectofloat("0b1111e-2000000000"), 0.0f);
    // A decimal point lets the exponent count for the integer reader too, and the oversized value
    // is held at the upper limit.
    EXPECT_EQ(zu_str_dectoint("1.0e2000000000"), INT32_MAX);
}

// A number that fills a whole unterminated buffer is read inside it: the
// bytes after it would change the result.
TEST(Str, ReadingStaysInsideTheBuffer)
{
    struct {
        tstr text;
        char after[16];
    } block;
    memset(block.after, '5', sizeof block.after);
    // The dot ends the number after one stray digit. A read past the buffer would therefore see
    // exponent 5 and give 100000 where 1 is expected.
    block.after[1] = '.';
    memset(block.text, '0', sizeof block.text);
    block.text[0] = '1';
    block.text[1] = 'e';
    EXPECT_EQ(zu_str_dectofloat(block.text), 1.0f);

    memset(block.text, '1', sizeof block.text);
    // Unsigned, because the product overflows many times and only unsigned arithmetic wraps by
    // definition.
    uint32_t wrapped = 0;
    // 511 digits, not 512: the last byte of the buffer is never taken as a digit, even when it
    // holds one.
    for (int i = 0; i < 511; i++)
        wrapped = wrapped * 10 + 1;
    EXPECT_EQ(zu_str_dectoint(block.text), static_cast<int32_t>(wrapped));
}

TEST(Str, WriteIntegers)
{
    // Hex and binary are the two's complement bits at full width, eight and 32 digits, with no
    // minus sign.
    const struct {
        int value;
        const char *dec, *hex, *bin;
    } cases[] = {
        {0, "0", "0x00000000", "0b00000000000000000000000000000000"},
        {-5, "-5", "0xfffffffb", "0b11111111111111111111111111111011"},
        {5, "5", "0x00000005", "0b00000000000000000000000000000101"},
        {-1, "-1", "0xffffffff", "0b11111111111111111111111111111111"},
        {INT32_MAX, "2147483647", "0x7fffffff", "0b01111111111111111111111111111111"},
        {INT32_MIN, "-2147483648", "0x80000000", "0b10000000000000000000000000000000"},
    };
    for (const auto &c : cases) {
        tstr s;
        char *end = zu_str_inttodec(s, c.value);
        EXPECT_STREQ(s, c.dec);
        // The returned pointer stands on the terminator, so a caller can go on writing from there.
        EXPECT_EQ(end, s + strlen(c.dec));
        EXPECT_EQ(*end, 0);
        zu_str_longtodec(s, c.value);
        EXPECT_STREQ(s, c.dec);
        zu_str_inttohex(s, c.value);
        EXPECT_STREQ(s, c.hex);
        zu_str_longtohex(s, c.value);
        EXPECT_STREQ(s, c.hex);
        zu_str_inttobin(s, c.value);
        EXPECT_STREQ(s, c.bin);
        zu_str_longtobin(s, c.value);
        EXPECT_STREQ(s, c.bin);
    }
    EXPECT_EQ(zu_str_inttodec(nullptr, 5), nullptr);
}

TEST(Str, WriteFloats)
{
    // Five decimals are written, so 0.000001 comes out as zero. 2000000000 is still written in
    // full, while 1e11 of either sign gives a fixed text of ten thousand million with a single
    // decimal.
    const struct {
        float value;
        const char *text;
    } cases[] = {
        {1.5f, "1.50000"},        {0.25f, "0.25000"},
        {-2.75f, "-2.75000"},     {100.0f, "100.00000"},
        {0.0f, "0.00000"},        {123456.789f, "123456.79360"},
        {1e11f, "10000000000.0"}, {-1e11f, "-10000000000.0"},
        {0.000001f, "0.00000"},   {2000000000.0f, "2000000000.00000"},
    };
    for (const auto &c : cases) {
        char s[32];
        memset(s, 'z', sizeof s);
        zu_str_floattodec(s, c.value);
        EXPECT_STREQ(s, c.text) << c.value;
        // The widest form is a sign, ten digits, the point and five decimals, 17 characters, and
        // with the terminator 18 bytes.
        EXPECT_LE(strlen(s) + 1, 18u);
    }
}

TEST(Str, PathParts)
{
    // The name ends at the first dot after the directory, but the extension starts after the last
    // dot, so the "old" of "level1.old.bse" is in neither. The extension looks for its dot in the
    // whole path, which gives "b/c" for "a.b/c". A slash, a backslash or a colon ends the
    // directory.
    const struct {
        const char *path, *directory, *name, *extension;
    } cases[] = {
        {"data/maps/level1.old.bse", "data/maps/", "level1", "bse"},
        {"C:file.txt", "C:", "file", "txt"},
        {"archive.tar.gz", "", "archive", "gz"},
        {"/.hidden", "/", "", "hidden"},
        {"dir\\sub\\readme", "dir\\sub\\", "readme", ""},
        {"a.b/c", "a.b/", "c", "b/c"},
        {"", "", "", ""},
    };
    for (const auto &c : cases) {
        tstr d = "junk", n = "junk", e = "junk";
        zu_str_getfiledirectory(d, c.path);
        zu_str_getfilename(n, c.path);
        zu_str_getfileextension(e, c.path);
        EXPECT_STREQ(d, c.directory) << c.path;
        EXPECT_STREQ(n, c.name) << c.path;
        EXPECT_STREQ(e, c.extension) << c.path;
    }
    tstr d = "junk";
    zu_str_getfiledirectory(d, nullptr);
    EXPECT_STREQ(d, "");
}

// Script wrappers: strings written by address, read by value.
class StrBinding : public ZuDriverTest {
  protected:
    // Builds a script call to one operation, lets the string module's install bind it, and runs
    // it. The call is freed here on each use, so a test keeps only the integer result.
    int32_t call(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_twex *c = zu_testcall("strclass", operation, args);
        zu_str_ginstall(c);
        zu_wex_callengine(c, 0);
        // The getter takes no call as argument, so the result is fetched right after the run,
        // before another call can replace it.
        int32_t result = zu_wex_getvariabledresult();
        zu_wex_free(c);
        return result;
    }
};

TEST_F(StrBinding, WrappersReadAndWriteTheirArguments)
{
    tstr s = "old";
    EXPECT_EQ(call("zu_str_copy", {zu_testpointer(s), zu_teststring("string::data/x.bse")}), 0);
    EXPECT_STREQ(s, "data/x.bse");
    // The "string::" prefix marks a text argument and is not part of the text: the 'x' of
    // "data/x.bse" is at 5.
    EXPECT_EQ(call("zu_str_find", {zu_testpointer(s), zu_teststring("string::x")}), 5);
    EXPECT_EQ(call("zu_str_middle", {zu_testpointer(s), zu_teststring("string::hello"), zu_testint(1), zu_testint(3)}),
              2);
    EXPECT_STREQ(s, "ell");
    EXPECT_EQ(call("zu_str_longtohex", {zu_testpointer(s), zu_testint(-1)}), 0);
    EXPECT_STREQ(s, "0xffffffff");
    EXPECT_EQ(call("zu_str_appendfloat", {zu_testpointer(s), zu_testfloat(1.5f)}), 0);
    EXPECT_STREQ(s, "0xffffffff1.50000");
    EXPECT_EQ(call("zu_str_cmpcase", {zu_teststring("string::b"), zu_teststring("string::A")}), 1);

    // A float result has a getter of its own, so this call is built by hand instead of through the
    // helper, which reads the integer result.
    zu_twex *c = zu_testcall("strclass", "zu_str_dectofloat", {zu_teststring("string::2.5E-1")});
    zu_str_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariablefresult(), 0.25f);
    zu_wex_free(c);

    tunicode wide;
    EXPECT_EQ(call("zu_str_convertunicode", {zu_testpointer(wide), zu_testpointer(s)}), 0);
    EXPECT_EQ(wide[0], '0');
    // The text is "0xffffffff" followed by "1.50000", 10 + 7 = 17 characters, so the wide
    // terminator is at index 17.
    EXPECT_EQ(wide[17], 0);
}

TEST_F(StrBinding, NullAddressIsReportedAndNothingRuns)
{
    EXPECT_EQ(call("zu_str_append", {zu_testpointer(nullptr), zu_teststring("string::x")}), -1);
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
    EXPECT_EQ(zu_test_consollines(5)[1], "  Error WEX namespace:\"strclass\"");
    // With a null address this wrapper returns 0, not -1, so its result looks the same as a match
    // at position 0.
    EXPECT_EQ(call("zu_str_replace", {zu_testpointer(nullptr), zu_teststring("string::a"), zu_teststring("string::b")}),
              0);
    // The source is valid here, so the -1 comes from the null destination alone.
    tstr s = "keep";
    EXPECT_EQ(call("zu_str_convertunicode", {zu_testpointer(nullptr), zu_testpointer(s)}), -1);
}

} // namespace
