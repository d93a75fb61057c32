// Option fields: keys by index and by name, components, colours, ordering,
// ownership, normalisation by control kind and the text form.
#include "zu_test.h"

#include "zu_field.h"
#include "zu_grapheditor.h"
#include "zu_mem.h"

#include <string>
#include <vector>

namespace {

using FieldTest = ZuDriverTest;

// Collects the key names in index order, so a single comparison checks both the order and the
// number of keys. The loop bound comes from the field itself, and a null field counts zero keys,
// which gives an empty list.
std::vector<std::string> names(zu_tfield *f)
{
    std::vector<std::string> out;
    for (int i = 0; i < zu_field_getnbkey(f); i++)
        out.emplace_back(zu_field_getindexedkeyname(f, i));
    return out;
}

TEST_F(FieldTest, ComponentsAreFieldsOfTheValue)
{
    zu_tfield *f = zu_field_new();
    // The insert returns the index of the new key, 0 for the first one. Components are counted
    // from 0, so in "10,20,30" component 1 is 20 and component 2 is 30.
    EXPECT_EQ(zu_field_insertkey(f, "pos", "10,20,30", ""), 0);
    EXPECT_EQ(zu_field_getindexedkeyint(f, 0, 1), 20);
    EXPECT_EQ(zu_field_getindexedkeyint(f, 0, 5), 10); // missing: the whole value
    EXPECT_EQ(zu_field_getindexedkeyint(f, 0, -1), 10);
    // Names match without regard to case: "POS" finds the key inserted as "pos".
    EXPECT_EQ(zu_field_getnamedkeyint(f, "POS", 2), 30);
    // A blank parts components just as a comma does, so component 1 of "1.5 -2.25" is -2.25.
    // Asking for component -1 reads the number at the front of the whole text, 1.5.
    zu_field_setindexedkeyvalue(f, 0, "1.5 -2.25");
    EXPECT_FLOAT_EQ(zu_field_getnamedkeyfloat(f, "pos", 1), -2.25f);
    EXPECT_FLOAT_EQ(zu_field_getindexedkeyfloat(f, 0, -1), 1.5f);
    // The numeric setters replace the whole value and not one component: both numbers stored
    // before are gone and a single one is left, written with five decimals for a float.
    zu_field_setnamedkeyfloat(f, "pos", 1.5f);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(f, "pos"), "1.50000");
    zu_field_setindexedkeyint(f, 0, -42);
    EXPECT_STREQ(zu_field_getindexedkeyvalue(f, 0), "-42");
    // Nothing answers for a missing key, a bad index or a null field.
    EXPECT_EQ(zu_field_getnamedkeyint(f, "none", -1), 0);
    // The field holds one key, so index 1 is the first one out of range. Text getters answer null
    // there, while the integer getter answers 0 for an unknown name, which a caller can't tell
    // from a stored 0.
    EXPECT_EQ(zu_field_getindexedkeyvalue(f, 1), nullptr);
    EXPECT_EQ(zu_field_getindexedkeyname(nullptr, 0), nullptr);
    EXPECT_EQ(zu_field_getnbkey(nullptr), 0);
    EXPECT_EQ(zu_field_getkeyindex(f, "none"), -1);
    zu_field_free(f);
}

TEST_F(FieldTest, ColoursAreClampedAndPacked)
{
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, "tint", "", "");
    // Each part is clamped to 0..255 before packing: 300 becomes 255 and -4 becomes 0. The first
    // part lands in the highest byte, so 255, 0, 128, 255 pack to 0xFF0080FF.
    zu_field_setindexedkeycolor(f, 0, 300, -4, 128, 255);
    EXPECT_EQ(f->key.get()[0].color, 0xFF0080FFu);
    // The 9s show whether the getter writes its outputs at all; a getter that returned early would
    // leave them in place.
    int32_t c[4] = {9, 9, 9, 9};
    zu_field_getnamedkeycolor(f, "tint", &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(std::vector<int32_t>(c, c + 4), (std::vector<int32_t>{255, 0, 128, 255}));
    // Index 3 doesn't exist, yet all four outputs are still written, with zeros over the colour
    // read just before. Callers therefore never keep stale parts after a bad index.
    zu_field_getindexedkeycolor(f, 3, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(std::vector<int32_t>(c, c + 4), (std::vector<int32_t>{0, 0, 0, 0}));
    zu_field_setnamedkeycolor(f, "tint", 1, 2, 3, 4);
    EXPECT_EQ(f->key.get()[0].color, 0x01020304u);
    zu_field_free(f);
}

TEST_F(FieldTest, NamesReachTheFirstKeyOnlyAndNeverMakeOne)
{
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, "a", "1", "");
    // Duplicate names are accepted, even ones that differ only in case. Since lookups by name
    // ignore case, "twin" and "TWIN" compete for the same name and the lower index wins; the
    // second key can be reached by index only.
    zu_field_insertkey(f, "twin", "x", "");
    zu_field_insertkey(f, "TWIN", "y", "");
    EXPECT_EQ(zu_field_getnbkey(f), 3);
    EXPECT_EQ(zu_field_getkeyindex(f, "twin"), 1);
    zu_field_setnamedkeyvalue(f, "twin", "z");
    EXPECT_STREQ(zu_field_getindexedkeyvalue(f, 1), "z");
    EXPECT_STREQ(zu_field_getindexedkeyvalue(f, 2), "y");
    // Setters by name drop the call when no key matches. The count stays at 3, so a misspelt name
    // does not add a key.
    zu_field_setnamedkeyvalue(f, "missing", "v");
    zu_field_setnamedkeyid(f, "missing", 3);
    EXPECT_EQ(zu_field_getnbkey(f), 3);
    zu_field_setnamedkeyid(f, "a", 77);
    EXPECT_EQ(zu_field_getindexedkeyid(f, 0), 77);
    // Only the key at index 1 is renamed. "TWIN" keeps its own name at index 2.
    zu_field_setnamedkeyname(f, "twin", "first");
    EXPECT_EQ(names(f), (std::vector<std::string>{"a", "first", "TWIN"}));
    zu_field_free(f);
}

TEST_F(FieldTest, TextsAreCutToTheirSlots)
{
    zu_tfield *f = zu_field_new();
    // Each text is longer than its slot. Names and controls keep 63 characters and values 127,
    // which leaves one byte of the 64 and 128 byte slots for the terminator.
    std::string longvalue(200, 'v'), longname(100, 'n'), longcontrol(90, 'c');
    zu_field_insertkey(f, longname.c_str(), longvalue.c_str(), "");
    EXPECT_EQ(std::string(zu_field_getindexedkeyvalue(f, 0)), longvalue.substr(0, 127));
    EXPECT_EQ(std::string(zu_field_getindexedkeyname(f, 0)), longname.substr(0, 63));
    zu_field_setindexedkeycontrol(f, 0, longcontrol.c_str());
    EXPECT_EQ(std::string(zu_field_getindexedkeycontrol(f, 0)), longcontrol.substr(0, 63));
    zu_field_free(f);
}

TEST_F(FieldTest, KeysMoveInsertAndDelete)
{
    zu_tfield *f = zu_field_new();
    for (const char *n : {"k0", "k1", "k2", "k3"})
        zu_field_insertkey(f, n, "", "");
    // The target position is clamped, not refused: 99 means the end, so k0 goes from 0 to 3 and
    // the others close up. Further down, -5 means the front in the same way.
    zu_field_moveindexedkeytopos(f, 0, 99);
    EXPECT_EQ(names(f), (std::vector<std::string>{"k1", "k2", "k3", "k0"}));
    zu_field_moveindexedkeytopos(f, 3, -5);
    EXPECT_EQ(names(f), (std::vector<std::string>{"k0", "k1", "k2", "k3"}));
    // A bad source index is ignored, unlike a bad target. Moving the first key up or the last one
    // down also changes nothing; the keys don't wrap around.
    zu_field_moveindexedkeytopos(f, 7, 0);
    zu_field_moveindexedkeyup(f, 0);
    zu_field_moveindexedkeydown(f, 3);
    EXPECT_EQ(names(f), (std::vector<std::string>{"k0", "k1", "k2", "k3"}));
    // The two moves build on each other: k2 up gives k0, k2, k1, k3, then k0 down swaps it with k2
    // and gives k2, k0, k1, k3.
    zu_field_movenamedkeyup(f, "k2");
    zu_field_movenamedkeydown(f, "k0");
    EXPECT_EQ(names(f), (std::vector<std::string>{"k2", "k0", "k1", "k3"}));
    zu_field_movenamedkeytopos(f, "k3", 0);
    EXPECT_EQ(names(f), (std::vector<std::string>{"k3", "k2", "k0", "k1"}));

    // An index equal to the key count is valid and appends, here 4 with four keys. Two inserts
    // later there are six keys, so 9 lies past the end and the insert answers -1 without adding
    // anything.
    EXPECT_EQ(zu_field_insertindexedkey(f, 4, "end", "", ""), 4);
    EXPECT_EQ(zu_field_insertindexedkey(f, 0, "front", "", ""), 0);
    EXPECT_EQ(zu_field_insertindexedkey(f, 9, "bad", "", ""), -1);
    // Index 1 is k3 at this point, because "front" was inserted before it. The delete at 40 is out
    // of range and leaves the list alone.
    zu_field_deletekey(f, 1);
    zu_field_deletekey(f, 40);
    EXPECT_EQ(names(f), (std::vector<std::string>{"front", "k2", "k0", "k1", "end"}));
    // Name, value and control are replaced together, and the value is fitted to the new control: 9
    // exceeds the maximum of int1limit(0,5) and is stored as 5.
    zu_field_renamekey(f, 1, "two", "9", "int1limit(0,5)");
    EXPECT_STREQ(zu_field_getindexedkeyname(f, 1), "two");
    EXPECT_STREQ(zu_field_getindexedkeyvalue(f, 1), "5");
    EXPECT_EQ(zu_field_insertkey(nullptr, "x", "", ""), -1);
    zu_field_free(f);
}

// Shared by the tests that check ownership. It outlives a single test, so each of them clears it
// first; otherwise entries from an earlier test would break the exact comparisons.
std::vector<std::string> released;
// Release callback given to zu_field_setparentclass. The parents here are static strings, so it
// only records their text; the order of the entries is the order in which the fields were
// released.
void release(void *parent) { released.emplace_back(static_cast<const char *>(parent)); }

TEST_F(FieldTest, OwnedRecordsGoWithTheField)
{
    released.clear();
    static const char outer[] = "outer", middle[] = "middle", inner[] = "inner";
    zu_tfield *f = zu_field_new();
    zu_field_setparentclass(f, (void *)outer, release);
    zu_field_insertkey(f, "plain", "", "");
    zu_field_insertkey(f, "nested", "", "");
    zu_tfield *m = zu_field_new();
    zu_field_setparentclass(m, (void *)middle, release);
    zu_tfield *i = zu_field_new();
    zu_field_setparentclass(i, (void *)inner, release);
    zu_field_insertkey(i, "deep", "1", "");
    zu_field_insertkey(m, "child", "", "");
    // Attaching hands over ownership: m now holds i, and on the next line f takes m. The test
    // never frees i or m itself, and doing so would free them twice.
    zu_field_setindexedkeyfield(m, 0, i);
    zu_field_setnamedkeyfield(f, "nested", m);
    // Both documents also pass to the field, which is why no call here frees them.
    zu_field_settexteditor(f, zu_winbox_texteditornew());
    zu_field_setgrapheditor(f, zu_grapheditor_new());
    EXPECT_EQ(zu_field_getparentclass(f), outer);
    EXPECT_EQ(zu_field_getnamedkeyfield(f, "nested"), m);

    zu_field_setname(f, "options");
    // The copy is deep: keys, sub-fields and both attached documents are duplicated, as the
    // differing pointers below show. The name and the parent stay behind, so the release callback
    // belongs to the original alone.
    zu_tfield *copy = zu_field_copy(f);
    EXPECT_STREQ(zu_field_getname(copy), "");
    EXPECT_EQ(zu_field_getparentclass(copy), nullptr);
    EXPECT_EQ(names(copy), names(f));
    zu_tfield *cm = zu_field_getindexedkeyfield(copy, 1);
    ASSERT_NE(cm, nullptr);
    EXPECT_NE(cm, m);
    EXPECT_EQ(zu_field_getindexedkeyfield(copy, 0), nullptr);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(zu_field_getindexedkeyfield(cm, 0), "deep"), "1");
    EXPECT_NE(zu_field_gettexteditor(copy), nullptr);
    EXPECT_NE(zu_field_gettexteditor(copy), zu_field_gettexteditor(f));
    EXPECT_NE(zu_field_getgrapheditor(copy), nullptr);
    zu_field_free(copy);
    EXPECT_TRUE(released.empty()); // the copy's records have no parent

    // Deleting everything keeps the name and the parent.
    zu_tfield *keep = zu_field_copy(f);
    zu_field_setname(keep, "kept");
    // A null callback stores the parent without anything to call at the end. Freeing this field
    // adds no entry, and the final list of exactly three names depends on that.
    zu_field_setparentclass(keep, (void *)outer, nullptr);
    zu_field_deleteall(keep);
    EXPECT_EQ(zu_field_getnbkey(keep), 0);
    EXPECT_EQ(zu_field_gettexteditor(keep), nullptr);
    EXPECT_STREQ(zu_field_getname(keep), "kept");
    EXPECT_EQ(zu_field_getparentclass(keep), outer);
    zu_field_free(keep);

    // Depth first: the innermost field is released before its holders.
    zu_field_free(f);
    EXPECT_EQ(released, (std::vector<std::string>{"inner", "middle", "outer"}));
    zu_field_free(nullptr);
}

TEST_F(FieldTest, DeletingAKeyFreesItsSubField)
{
    released.clear();
    static const char sub[] = "sub";
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, "a", "", "");
    zu_tfield *s = zu_field_new();
    zu_field_setparentclass(s, (void *)sub, release);
    zu_field_setindexedkeyfield(f, 0, s);
    // The sub-field goes with its key at once. The check comes before f is freed, so it can't be
    // satisfied by the clean-up of the whole field.
    zu_field_deletekey(f, 0);
    EXPECT_EQ(released, (std::vector<std::string>{"sub"}));
    EXPECT_EQ(zu_field_getnbkey(f), 0);
    zu_field_free(f);
}

// One row of the table below: the control text, the value given and the value the field should
// then hold.
struct normalcase {
    const char *control;
    const char *value;
    const char *result;
};

TEST_F(FieldTest, ValuesTakeTheFormOfTheirControl)
{
    // Missing parts are filled with zero and surplus parts dropped. Limits come in pairs per part:
    // Int2Limit(0,10,-5,5) turns 20 into 10 and -9 into -5. A list falls back to its first entry,
    // and a match keeps the spelling given. Kinds must match whole apart from case, so int5 and
    // int1limits leave the value alone.
    static const normalcase cases[] = {
        {"", "any text, at all", "any text, at all"},
        {"string", "free (text)", "free (text)"},
        {"unknownkind(1,2)", "x", "x"},
        {"bool", "1", "1"},
        {"bool", "0", "0"},
        {"bool", "yes", "0"},
        {"BOOL", "1 ", "0"},
        {"int1", "12abc", "12"},
        {"int1", "0x10", "16"},
        {"int2", "3,4,5", "3,4"},
        {"int3", "7", "7,0,0"},
        {"int4", "1,2 3,4", "1,23,4,0"}, // blanks inside a part are dropped
        {"int1limit(0,5)", "9", "5"},
        {"int1limit(0,5)", "-3", "0"},
        {"int1limit(0,5)", "4abc", "4"},
        {"int1limit(10,5)", "7", "5"}, // minimum above maximum: the maximum
        {"Int2Limit(0,10,-5,5)", "20,-9", "10,-5"},
        {"float1", "2", "2.00000"},
        {"float2", "1.5", "1.50000,0.00000"},
        {"float1limit(0,1)", "-0.5", "0.00000"},
        {"float2limit(0,1,0,1)", "1.5,-1", "1.00000,0.00000"},
        {"float4", "1,2,3,4", "1.00000,2.00000,3.00000,4.00000"},
        {"list(0,1,2)", "3", "0"},
        {"list(0,1,2)", "2", "2"},
        {"list(zbuffer,wireframe)", "WIREFRAME", "WIREFRAME"},
        {"list(zbuffer,wireframe)", "flat", "zbuffer"},
        {"list", "anything", ""},
        {"color", "300,20", "255,20,0,0"},
        {"color", "-1,2,3,4,5", "0,2,3,4"},
        {"id", "255", "0x000000ff"},
        {"id", "0x1f", "0x0000001f"},
        {"id", "-1", "0xffffffff"},
        {"int5", "abc", "abc"},
        {"int1limits(0,1)", "abc", "abc"},
    };
    zu_tfield *f = zu_field_new();
    for (const normalcase &c : cases) {
        // All rows use the same name, which lookups by name would resolve to the first key. The
        // test therefore works with the index of the last key.
        zu_field_insertkey(f, "k", c.value, c.control);
        int last = zu_field_getnbkey(f) - 1;
        EXPECT_STREQ(zu_field_getindexedkeyvalue(f, last), c.result) << c.control << " given " << c.value;
        // Setting the value again goes through the same form.
        zu_field_setindexedkeyvalue(f, last, c.value);
        EXPECT_STREQ(zu_field_getindexedkeyvalue(f, last), c.result) << c.control << " given " << c.value;
    }
    // Setting the control normalises the value already there.
    zu_field_insertkey(f, "late", "17", "");
    // With an empty control 17 was stored untouched. The new control applies its maximum straight
    // away and leaves 10. The integer setter below takes the same route, so 99 ends as 10 too.
    zu_field_setnamedkeycontrol(f, "late", "int1limit(0,10)");
    EXPECT_STREQ(zu_field_getnamedkeyvalue(f, "late"), "10");
    zu_field_setnamedkeyint(f, "late", 99);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(f, "late"), "10");
    // A name change does not.
    zu_field_setindexedkeyname(f, 0, "renamed");
    zu_field_free(f);
}

TEST_F(FieldTest, ControlAllKeyNormalisesStoredValues)
{
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, "a", "", "");
    zu_field_insertkey(f, "b", "", "");
    // Values as a file may hold them: written straight into the slots.
    strcpy(f->key.get()[0].value, "9");
    strcpy(f->key.get()[0].control, "int1limit(0,5)");
    strcpy(f->key.get()[1].value, "maybe");
    strcpy(f->key.get()[1].control, "bool");
    // Only the key at the given index is treated: "maybe" becomes 0 while key 0 still holds 9. The
    // call for all keys then brings that one down to 5.
    zu_field_controlkey(f, 1);
    EXPECT_STREQ(zu_field_getindexedkeyvalue(f, 0), "9");
    EXPECT_STREQ(zu_field_getindexedkeyvalue(f, 1), "0");
    zu_field_controlallkey(f);
    EXPECT_STREQ(zu_field_getindexedkeyvalue(f, 0), "5");
    // A bad index and a null field must both be ignored.
    zu_field_controlkey(f, 5);
    zu_field_controlkey(nullptr, 0);
    zu_field_free(f);
}

TEST_F(FieldTest, TextFormRoundTripsAwkwardValues)
{
    // These values hold characters the text form uses itself: quotes, commas, brackets and the
    // starts of comments. They must survive inside the quoted text, as must leading and trailing
    // blanks.
    static const char *values[] = {
        "plain",
        "",
        "say \"hi\", then leave",
        "\"",
        "\"\"\"",
        "it's",
        "a ; b # c // d /* e",
        "(x, y)",
        "  blanks around  ",
        "f(\"a\")",
    };
    zu_tfield *f = zu_field_new();
    for (const char *v : values)
        zu_field_insertkey(f, "key", v, "");
    // The longest value a slot can hold, made of quotes alone. Quotes are doubled on export, so
    // these 127 characters take 254 in the line, and an import that cut the line too early would
    // lose some.
    std::string quotes(127, '"');
    zu_field_insertkey(f, "quotes", quotes.c_str(), "");
    zu_field_insertkey(f, "mode", "wireframe", "list(zbuffer,wireframe)");
    zu_field_insertkey(f, "range", "2", "int1limit(0,\"5\")");

    zu_twbtexteditor *doc = zu_field_exporttotexteditor(f);
    ASSERT_EQ(zu_winbox_texteditorgetnbline(doc), zu_field_getnbkey(f));
    char *line = nullptr;
    int32_t color = 0, picture = 0;
    zu_winbox_texteditorgetline(doc, &line, &color, &picture, 11);
    EXPECT_STREQ(line, "mode(\"wireframe\",\"list(zbuffer,wireframe)\")");
    EXPECT_EQ(color, -1);
    EXPECT_EQ(picture, -1);
    zu_winbox_texteditorgetline(doc, &line, nullptr, nullptr, 2);
    EXPECT_STREQ(line, "key(\"say \"\"hi\"\", then leave\",\"\")");

    // The target loses what it had: keys, sub-fields, documents.
    zu_tfield *g = zu_field_new();
    zu_field_setname(g, "target");
    zu_field_insertkey(g, "old", "1", "");
    zu_field_setindexedkeyfield(g, 0, zu_field_new());
    zu_field_settexteditor(g, zu_winbox_texteditornew());
    // Lines without a name are skipped.
    zu_winbox_texteditorinsertline(doc, "", -1, -1, -1);
    zu_winbox_texteditorinsertline(doc, "; comment", -1, -1, -1);
    zu_field_importfromtexteditor(g, doc);
    EXPECT_STREQ(zu_field_getname(g), "target");
    EXPECT_EQ(zu_field_gettexteditor(g), nullptr);
    // The document now has two lines more than f has keys. Equal counts show that neither the
    // empty line nor the comment line became a key, and that the key "old" is gone.
    ASSERT_EQ(zu_field_getnbkey(g), zu_field_getnbkey(f));
    for (int i = 0; i < zu_field_getnbkey(f); i++) {
        EXPECT_STREQ(zu_field_getindexedkeyname(g, i), zu_field_getindexedkeyname(f, i));
        EXPECT_STREQ(zu_field_getindexedkeyvalue(g, i), zu_field_getindexedkeyvalue(f, i)) << i;
        EXPECT_STREQ(zu_field_getindexedkeycontrol(g, i), zu_field_getindexedkeycontrol(f, i)) << i;
        EXPECT_EQ(zu_field_getindexedkeyfield(g, i), nullptr);
    }
    EXPECT_EQ(zu_field_exporttotexteditor(nullptr), nullptr);
    // A null document leaves the target as it is; it doesn't empty it first.
    zu_field_importfromtexteditor(g, nullptr);
    EXPECT_EQ(zu_field_getnbkey(g), zu_field_getnbkey(f));
    // The exported document belongs to the caller and is separate from the field, so it is freed
    // here.
    zu_winbox_texteditorfree(doc);
    zu_field_free(f);
    zu_field_free(g);
}

TEST_F(FieldTest, ScriptBindings)
{
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, "tint", "", "");
    zu_field_setindexedkeycolor(f, 0, 1, 2, 3, 4);
    zu_field_insertkey(f, "speed", "2.5", "float1");

    // The colour parts go to registers of three types. Register n takes three consecutive words,
    // read below at 3n for 'd', 3n+1 for 'f' and 3n+2 for 'a'.
    zu_twex *c = zu_testcall("game", "zu_field_getnamedkeycolor",
                             {zu_testpointer(f), zu_teststring("string::tint"), zu_testregister('d', 2),
                              zu_testregister('d', 3), zu_testregister('f', 4), zu_testregister('a', 5)});
    EXPECT_EQ(zu_field_ginstall(c), 0);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_testregistervalue(3 * 2), 1u);
    EXPECT_EQ(zu_testregistervalue(3 * 3), 2u);
    float f4;
    uint32_t w = zu_testregistervalue(3 * 4 + 1);
    // Word 13 holds the bits of a float, so they are copied as they are. The part 3 was converted
    // to 3.0 for the 'f' register, and reading the word as an integer would not give 3.
    memcpy(&f4, &w, 4);
    EXPECT_FLOAT_EQ(f4, 3.0f);
    EXPECT_EQ(zu_testregistervalue(3 * 5 + 2), 4u);
    zu_wex_free(c);

    c = zu_testcall("game", "zu_field_getnamedkeyfloat",
                    {zu_testpointer(f), zu_teststring("string::speed"), zu_testint(-1)});
    zu_field_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_FLOAT_EQ(zu_wex_getvariablefresult(), 2.5f);
    zu_wex_free(c);

    c = zu_testcall("game", "zu_field_getindexedkeyvalue", {zu_testpointer(f), zu_testint(1)});
    zu_field_ginstall(c);
    zu_wex_callengine(c, 0);
    // This compares addresses: the script gets a pointer to the text inside the field, not a copy,
    // so the pointer must not be used once the field is freed.
    EXPECT_EQ(zu_wex_getvariablearesult(), zu_field_getindexedkeyvalue(f, 1));
    zu_wex_free(c);

    c = zu_testcall("nullfield", "zu_field_getnbkey", {zu_testpointer(nullptr)});
    zu_field_ginstall(c);
    zu_wex_callengine(c, 0);
    // A null field passed by a script doesn't stop the engine. The call gives 0 and the console
    // names the namespace it came from.
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    EXPECT_EQ(zu_test_consollines(5)[1], "  Error WEX namespace:\"nullfield\"");
    zu_wex_free(c);

    c = zu_testcall("game", "zu_field_new", {});
    zu_field_ginstall(c);
    zu_wex_callengine(c, 0);
    zu_tfield *made = static_cast<zu_tfield *>(zu_wex_getvariablearesult());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(zu_field_getnbkey(made), 0);
    // Freeing the call doesn't free the field it made. The field belongs to whoever took the
    // result, so it is freed separately.
    zu_wex_free(c);
    zu_field_free(made);
    zu_field_free(f);
}

} // namespace
