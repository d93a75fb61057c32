// 16-bit strings: what differs from the 8-bit strings (unsigned order, CRC
// of low bytes, whole units as word neighbours), the conversions, and the
// shared rules seen through 16-bit units.
#include "zu_test.h"

#include "zu_str.h"
#include "zu_unicode.h"

#include <cstring>
#include <string>

namespace {

// The loop runs one past the text to copy its terminator as well, so dst needs size + 1 units; a
// tunicode takes at most 511 units of text.
void set(uint16_t *dst, const std::u16string &text)
{
    for (size_t i = 0; i <= text.size(); i++)
        dst[i] = text.c_str()[i];
}

// Stops after 512 units, so a string that lost its terminator gives a 512-unit result and a failed
// comparison instead of a read past the array.
std::u16string text(const uint16_t *s)
{
    std::u16string t;
    for (int i = 0; i < 512 && s[i] != 0; i++)
        t.push_back(static_cast<char16_t>(s[i]));
    return t;
}

// Makes a case readable in failure messages; units from 128 up show as '?'.
std::string narrow(const uint16_t *s)
{
    std::string t;
    for (int i = 0; i < 512 && s[i] != 0; i++)
        t.push_back(s[i] < 128 ? static_cast<char>(s[i]) : '?');
    return t;
}

// U+00E9 is 233 as an unsigned unit and sorts after the letter Z in either case. The 8-bit
// comparison takes the byte 0xE9 as negative and gives the opposite order for the same text.
TEST(Unicode, CaseInsensitiveOrderIsUnsigned)
{
    tunicode a, b;
    set(a, u"Ab\u00E9");
    set(b, u"AbZ");
    EXPECT_EQ(zu_unicode_cmpcase(a, b), 1);
    EXPECT_EQ(zu_unicode_cmpcase(b, a), -1);
    EXPECT_EQ(zu_str_cmpcase("Ab\xE9", "AbZ"), -1);

    // The exact comparison tells only equal from different: "b" against "A" is -1 although 'b' has
    // the higher code, while the caseless one gives a real order. U+0141 and U+0161 lie 32 apart,
    // with 'A' and 'a' as low bytes, so folding by low byte would wrongly make them equal.
    const struct {
        const char16_t *a, *b;
        int cmp, cmpcase;
    } cases[] = {
        {u"abc", u"ABC", -1, 0}, {u"abc", u"abc", 0, 0},         {u"ab", u"abc", -1, -1},
        {u"b", u"A", -1, 1},     {u"\u0141", u"\u0161", -1, -1}, // no folding beyond ASCII
    };
    for (const auto &c : cases) {
        set(a, c.a);
        set(b, c.b);
        EXPECT_EQ(zu_unicode_cmp(a, b), c.cmp);
        EXPECT_EQ(zu_unicode_cmpcase(a, b), c.cmpcase);
    }
    // Two nulls are equal to the caseless comparison but not to the exact one.
    EXPECT_EQ(zu_unicode_cmpcase(nullptr, nullptr), 0);
    EXPECT_EQ(zu_unicode_cmpcase(a, nullptr), -1);
    EXPECT_EQ(zu_unicode_cmp(nullptr, nullptr), -1);
}

TEST(Unicode, CrcHashesLowBytes)
{
    tunicode a, b;
    set(a, u"\u0141");
    set(b, u"A");
    // The low byte of 0x0141 is 0x41, 'A', so different strings can share a CRC; equal sums don't
    // prove equal texts.
    EXPECT_EQ(zu_unicode_getcrc(a), zu_unicode_getcrc(b));
    EXPECT_EQ(zu_unicode_getcrc(a), zu_str_getcrc("A"));
    // Only units 65 to 90 fold, so 0x0141 hashes as "A", not as "a".
    EXPECT_EQ(zu_unicode_getcrccase(a), zu_str_getcrc("A"));
    EXPECT_EQ(zu_unicode_getcrccase(b), zu_str_getcrc("a"));

    set(a, u"Data/Level1.BSE");
    EXPECT_EQ(zu_unicode_getcrc(a), zu_str_getcrc("Data/Level1.BSE"));
    EXPECT_EQ(zu_unicode_getcrccase(a), zu_str_getcrccase("data/level1.bse"));
    EXPECT_EQ(zu_unicode_getcrc(nullptr), 0u);
}

// U+0141 is no word character here, so "cat" beside it stands alone; judged by its low byte 'A' it
// would count as a letter and hide the word. An underscore does join words: in "a_cat cat" the
// match at 2 is passed over and the one at 6 is found.
TEST(Unicode, WholeWordNeighboursAreWholeUnits)
{
    const struct {
        const char16_t *text;
        int found;
    } cases[] = {
        {u"cat\u0141", 0}, {u"x cat\u0141", 2}, {u"cat_", -1}, {u"\u0141cat", 1}, {u"a_cat cat", 6},
    };
    tunicode t, cat;
    set(cat, u"cat");
    for (const auto &c : cases) {
        set(t, c.text);
        EXPECT_EQ(zu_unicode_findwordonly(t, cat), c.found) << narrow(t);
        EXPECT_EQ(zu_unicode_findcasewordonly(t, cat), c.found) << narrow(t);
    }
    tunicode upper;
    set(upper, u"CAT!");
    EXPECT_EQ(zu_unicode_findwordonly(upper, cat), -1);
    EXPECT_EQ(zu_unicode_findcasewordonly(upper, cat), 0);
}

TEST(Unicode, Conversions)
{
    tunicode wide;
    tstr narrowed;
    set(wide, u"\u0041\u0100\u0042");
    // Filled with 'z' so that the result can only end where the conversion puts a terminator. The
    // low byte of U+0100 is 0, which ends the narrow string after "A" although the wide one goes
    // on.
    memset(narrowed, 'z', sizeof narrowed);
    zu_unicode_convertstr(narrowed, wide);
    EXPECT_STREQ(narrowed, "A");

    set(wide, u"\u0141b\u00E9");
    zu_unicode_convertstr(narrowed, wide);
    EXPECT_STREQ(narrowed, "Ab\xE9");

    // The byte 0xC8 must widen to 0x00C8; sign extension would give 0xFFC8.
    zu_str_convertunicode(wide, "x\xC8y");
    EXPECT_EQ(text(wide), u"x\u00C8y");

    // Either way an unterminated source gives 511 units and a terminator.
    char full[512];
    memset(full, 'f', sizeof full);
    zu_str_convertunicode(wide, full);
    EXPECT_EQ(zu_unicode_getsize(wide), 511);
    EXPECT_EQ(wide[511], 0);
    // The low byte of 0x0167 is 'g', so neither the wide units nor their narrowed bytes contain a
    // terminator, and the conversion has to stop by count.
    for (int i = 0; i < 512; i++)
        wide[i] = 0x0167;
    zu_unicode_convertstr(narrowed, wide);
    EXPECT_EQ(zu_str_getsize(narrowed), 511);
    EXPECT_EQ(narrowed[511], 0);
}

TEST(Unicode, UnitsAreSixteenBits)
{
    tunicode s;
    set(s, u"ab");
    // Values are cut to their low 16 bits, 0x12345 to 0x2345. Reading gives them back unsigned, so
    // 0xFFFF is 65535 and not -1, and an index outside 0 to 511 reads as 0.
    zu_unicode_setchar(s, 0, 0x12345);
    EXPECT_EQ(s[0], 0x2345);
    EXPECT_EQ(zu_unicode_getchar(s, 0), 0x2345);
    zu_unicode_setchar(s, 1, 0xFFFF);
    EXPECT_EQ(zu_unicode_getchar(s, 1), 65535);
    EXPECT_EQ(zu_unicode_getchar(s, 512), 0);
    EXPECT_EQ(zu_unicode_getchar(s, -1), 0);
    zu_unicode_appendchar(s, 0x10041);
    EXPECT_EQ(s[2], 0x0041);
    EXPECT_EQ(s[3], 0);

    set(s, u"Mixed \u00E9\u0161");
    // Case changes touch ASCII letters only; the accented units pass through both ways.
    zu_unicode_ucase(s);
    EXPECT_EQ(text(s), u"MIXED \u00E9\u0161");
    zu_unicode_lcase(s);
    EXPECT_EQ(text(s), u"mixed \u00E9\u0161");
}

TEST(Unicode, AppendStopsAt511Units)
{
    tunicode s, x;
    set(s, std::u16string(510, u'a'));
    set(x, u"xyz");
    // With 510 units in place only one more fits before the terminator: 'x' goes in, "yz" is
    // dropped, and the tab after it has no room at all.
    zu_unicode_append(s, x);
    EXPECT_EQ(text(s), std::u16string(510, u'a') + u"x");
    zu_unicode_appendtab(s);
    EXPECT_EQ(zu_unicode_getsize(s), 511);

    // No unit is zero, so the string has no end. Appending then writes no character but puts a
    // terminator in the last unit and leaves the others alone.
    for (int i = 0; i < 512; i++)
        s[i] = 0x0101;
    zu_unicode_appendcr(s);
    EXPECT_EQ(s[511], 0);
    EXPECT_EQ(s[510], 0x0101);

    set(s, u"dir");
    zu_unicode_appenddirseparator(s);
    // A second separator is not added when the string already ends in one.
    zu_unicode_appenddirseparator(s);
    EXPECT_EQ(text(s), u"dir/");
}

TEST(Unicode, SearchReplaceMiddleTrim)
{
    tunicode s, a, b;
    set(s, u"one two one");
    set(a, u"one");
    set(b, u"three");
    EXPECT_EQ(zu_unicode_find(s, a), 0);
    // Returns the position of the match and changes only the first one, so the final "one" stays.
    // The caseless call below returns 6, the length of "three ".
    EXPECT_EQ(zu_unicode_replace(s, a, b), 0);
    EXPECT_EQ(text(s), u"three two one");
    set(a, u"TWO");
    set(b, u"\u0442\u0432\u0430");
    EXPECT_EQ(zu_unicode_find(s, a), -1);
    EXPECT_EQ(zu_unicode_replacecase(s, a, b), 6);
    EXPECT_EQ(text(s), u"three \u0442\u0432\u0430 one");

    // The needle's unit 0x0161 must not match "a" (0x61) by its low byte.
    set(a, u"\u0161");
    set(s, u"abc");
    EXPECT_EQ(zu_unicode_find(s, a), -1);
    EXPECT_EQ(zu_unicode_findcase(s, a), -1);

    set(s, u"h\u00E9llo");
    EXPECT_EQ(zu_unicode_middle(a, s, 1, 3), 2);
    EXPECT_EQ(text(a), u"\u00E9ll");
    // Position 5 is just past the five units, so the result is an empty string and not the earlier
    // contents of a.
    EXPECT_EQ(zu_unicode_middle(a, s, 5, 1), 0);
    EXPECT_EQ(text(a), u"");

    set(s, u"a b  ");
    // The inner blank is where the text ends afterwards: the result is "a", without the "b".
    zu_unicode_rtrim(s);
    EXPECT_EQ(text(s), u"a");
    set(s, u" \t\u00A0x");
    zu_unicode_ltrim(s);
    EXPECT_EQ(text(s), u"\u00A0x"); // only blank and tab are blanks
}

TEST(Unicode, Numbers)
{
    const struct {
        const char16_t *text;
        int value;
    } ints[] = {
        {u"2.5e1", 25}, {u"0x1F", 31}, {u"-0b101", -5}, {u"~", -1}, {u"1\u0132", 1}, {u"\u0131", 0}, {u"0\u0178", 0},
    };
    tunicode s;
    for (const auto &c : ints) {
        set(s, c.text);
        EXPECT_EQ(zu_unicode_dectoint(s), c.value) << narrow(s);
        EXPECT_EQ(zu_unicode_dectolong(s), c.value) << narrow(s);
    }
    set(s, u"2.5E-1");
    EXPECT_EQ(zu_unicode_dectofloat(s), 0.25f);
    set(s, u"1e2000000000");
    EXPECT_TRUE(std::isinf(zu_unicode_dectofloat(s)));

    // The smallest int has no positive counterpart, so negating it before taking digits would
    // overflow.
    zu_unicode_inttodec(s, INT32_MIN);
    EXPECT_EQ(text(s), u"-2147483648");
    zu_unicode_longtodec(s, 0);
    EXPECT_EQ(text(s), u"0");
    zu_unicode_inttohex(s, -1);
    EXPECT_EQ(text(s), u"0xffffffff");
    zu_unicode_longtobin(s, 5);
    EXPECT_EQ(text(s), u"0b00000000000000000000000000000101");
    // The nearest float is 123456.7890625, yet the text ends in .79360: the pinned digits are
    // those of the engine's own conversion, not of printf.
    zu_unicode_floattodec(s, 123456.789f);
    EXPECT_EQ(text(s), u"123456.79360");
    zu_unicode_floattodec(s, -2.75f);
    EXPECT_EQ(text(s), u"-2.75000");

    set(s, u"v=");
    // Nothing is put between appended numbers: "-3", "0x00000010" and "0.25000" run together.
    zu_unicode_appenddec(s, -3);
    zu_unicode_appendlonghex(s, 16);
    zu_unicode_appendfloat(s, 0.25f);
    EXPECT_EQ(text(s), u"v=-30x000000100.25000");
}

TEST(Unicode, PathParts)
{
    tunicode path, d, n, e;
    set(path, u"donn\u00E9es/cartes/niveau1.old.bse");
    // The directory keeps its final slash, the name ends at the first dot and the extension starts
    // after the last, so ".old" is in neither.
    zu_unicode_getfiledirectory(d, path);
    zu_unicode_getfilename(n, path);
    zu_unicode_getfileextension(e, path);
    EXPECT_EQ(text(d), u"donn\u00E9es/cartes/");
    EXPECT_EQ(text(n), u"niveau1");
    EXPECT_EQ(text(e), u"bse");

    set(path, u"/.hidden");
    // With the dot right after the slash there is no name, only an extension.
    zu_unicode_getfilename(n, path);
    zu_unicode_getfileextension(e, path);
    EXPECT_EQ(text(n), u"");
    EXPECT_EQ(text(e), u"hidden");
}

class UnicodeBinding : public ZuDriverTest {
  protected:
    // Runs one operation through the script engine and returns its integer result. An operation
    // with a float result has to be run by hand, as the last test does.
    int32_t call(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_twex *c = zu_testcall("uniclass", operation, args);
        zu_unicode_ginstall(c);
        zu_wex_callengine(c, 0);
        int32_t result = zu_wex_getvariabledresult();
        zu_wex_free(c);
        return result;
    }
};

TEST_F(UnicodeBinding, EveryStringComesByAddress)
{
    tunicode dst, src, needle;
    set(dst, u"old");
    set(src, u"new \u0141ine");
    EXPECT_EQ(call("zu_unicode_copy", {zu_testpointer(dst), zu_testpointer(src)}), 0);
    EXPECT_EQ(text(dst), u"new \u0141ine");
    set(needle, u"ine");
    // The index counts units, so U+0141 at 4 is one place and "ine" begins at 5.
    EXPECT_EQ(call("zu_unicode_find", {zu_testpointer(dst), zu_testpointer(needle)}), 5);
    EXPECT_EQ(call("zu_unicode_setchar", {zu_testpointer(dst), zu_testint(0), zu_testint(0x4E)}), 0);
    EXPECT_EQ(call("zu_unicode_getchar", {zu_testpointer(dst), zu_testint(0)}), 0x4E);
    EXPECT_EQ(call("zu_unicode_appendfloat", {zu_testpointer(dst), zu_testfloat(1.5f)}), 0);
    EXPECT_EQ(text(dst), u"New \u0141ine1.50000");

    tstr narrowed;
    EXPECT_EQ(call("zu_unicode_convertstr", {zu_testpointer(narrowed), zu_testpointer(dst)}), 0);
    EXPECT_STREQ(narrowed, "New Aine1.50000");
}

TEST_F(UnicodeBinding, NullAddressResults)
{
    tunicode s;
    set(s, u"abc");
    // A null first argument is reported as a script error and gives 0. A null in second place
    // reaches the operation, which answers -1 and leaves the destination unchanged.
    EXPECT_EQ(call("zu_unicode_find", {zu_testpointer(nullptr), zu_testpointer(s)}), 0);
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
    EXPECT_EQ(call("zu_unicode_findwordonly", {zu_testpointer(s), zu_testpointer(nullptr)}), -1);
    EXPECT_EQ(call("zu_unicode_middle", {zu_testpointer(s), zu_testpointer(nullptr), zu_testint(0), zu_testint(1)}),
              -1);
    EXPECT_EQ(call("zu_unicode_copy", {zu_testpointer(s), zu_testpointer(nullptr)}), -1);
    EXPECT_EQ(text(s), u"abc");
    EXPECT_EQ(call("zu_unicode_inttodec", {zu_testpointer(nullptr), zu_testint(5)}), 0);

    zu_twex *c = zu_testcall("uniclass", "zu_unicode_dectofloat", {zu_testpointer(nullptr)});
    zu_unicode_ginstall(c);
    zu_wex_callengine(c, 0);
    // Here a null first argument gives -1.0f in the float result, unlike the integer 0 above.
    EXPECT_EQ(zu_wex_getvariablefresult(), -1.0f);
    zu_wex_free(c);
}

} // namespace
