// Hashed string table: the shared-text example, deletion and renumbering
// against a model, replacement, list mode and the mode switches.
#include "zu_test.h"

#include "zu_crunch.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_str.h"
#include "zu_stringarray.h"
#include "zu_xarray.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Adds nothing to ZuDriverTest; it only gives the tests below their own suite name.
class StringArray : public ZuDriverTest {};

// Works on its own copy, so callers may pass a stored text. The cast matters because tolower is
// undefined for a negative char, which bytes above 127 become where char is signed.
std::string lower(std::string s)
{
    for (char &c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

// The text array has one cell per byte, so this counts characters and terminating zeros together:
// "Main" alone gives 5.
int textsize(zu_tstringarray *t) { return zu_xarray_getnbcell(t->text); }
// Copies by length rather than up to a zero, because the buffer holds several zero-terminated
// texts one behind the other.
std::string buffer(zu_tstringarray *t)
{
    return std::string(static_cast<char *>(zu_xarray_getptrcell(t->text)), (size_t)textsize(t));
}
// For hashed tables only: in list mode a cell is a bare 4-byte offset, not a tstringarrayentry.
// The reference points into the array's own storage, so fetch it again after a call that inserts
// or deletes.
tstringarrayentry &entry(zu_tstringarray *t, int i)
{
    return *static_cast<tstringarrayentry *>(zu_xarray_getcell(t->entry, i, 0));
}

// Every structural rule of a hashed table, checked from scratch.
void expectconsistent(zu_tstringarray *t)
{
    int n = zu_stringarray_getnbstring(t);
    // Counts the visits to each entry during the bucket walk. Afterwards each count must be
    // exactly 1.
    std::vector<int> seen(n, 0);
    // Follows the forward links of each bucket and checks the backward link against the entry just
    // left, so a link that is right in one direction only is noticed.
    for (int b = 0; b < ZU_STRINGARRAY_NBBUCKET; b++) {
        int last = -1;
        for (int i = t->bucket[b]; i != -1; i = entry(t, i).bucketnext) {
            // Has to stop the walk, because the next line uses i as a subscript of seen. An ASSERT
            // leaves this helper only; the calling test goes on.
            ASSERT_TRUE(i >= 0 && i < n);
            // Compares the count before the increment, so a loop in the bucket links ends at the
            // second visit to an entry instead of running forever.
            ASSERT_EQ(seen[i]++, 0) << "entry " << i << " twice in the buckets";
            EXPECT_EQ(entry(t, i).bucketprevious, last);
            // The low ten bits of the hash choose the bucket: a hash of 0x1234 belongs in bucket
            // 564.
            EXPECT_EQ((int)(entry(t, i).hash & 1023), b);
            last = i;
        }
    }
    // Collects the entry numbers under each folded text without using the table's own links, so
    // the equal chains can be compared with an independent grouping.
    std::map<std::string, std::vector<int>> groups;
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(seen[i], 1) << "entry " << i << " in no bucket";
        // Recomputed from the stored text, so a hash left over from a replaced text would show
        // here.
        EXPECT_EQ(entry(t, i).hash, zu_str_getcrccase(zu_stringarray_getstring(t, i)));
        groups[lower(zu_stringarray_getstring(t, i))].push_back(i);
    }
    int stored = 0;
    for (auto &[text, members] : groups) {
        // The extra byte is the terminating zero that the buffer keeps behind each text.
        stored += (int)text.size() + 1;
        // A lookup must answer with the head of the equal chain, and the head has no predecessor.
        int first = zu_stringarray_getstringindex(t, text.c_str());
        EXPECT_EQ(entry(t, first).previousequal, -1);
        std::vector<int> chain;
        // The size limit ends the walk if the chain loops. With three members it stops after four
        // steps, and the surplus entry makes the comparison below fail.
        for (int i = first; i != -1 && chain.size() <= members.size(); i = zu_stringarray_getnextstringindex(t, i)) {
            chain.push_back(i);
            EXPECT_EQ(entry(t, i).offset, entry(t, first).offset) << "equal texts share storage";
            int next = entry(t, i).nextequal;
            if (next != -1) {
                EXPECT_EQ(entry(t, next).previousequal, i);
            }
        }
        // A chain need not run in index order (three equal inserts link as 0, 2, 1), while members
        // was filled in rising order.
        std::sort(chain.begin(), chain.end());
        EXPECT_EQ(chain, members) << text;
    }
    EXPECT_EQ(textsize(t), stored) << "each distinct text stored once";
}

// Three spellings of one word are inserted, then removed one by one. The spelling that came first
// stays in the buffer even after the entry that brought it is gone, until no entry uses the text.
TEST_F(StringArray, EqualTextsShareOneEntryChain)
{
    zu_tstringarray *t = zu_stringarray_new();
    EXPECT_EQ(zu_stringarray_insertstring(t, "Main"), 0);
    EXPECT_EQ(zu_stringarray_insertstring(t, "main"), 1);
    EXPECT_EQ(zu_stringarray_insertstring(t, "MAIN"), 2);
    // The explicit length keeps the final zero in the expected string; built from the literal
    // alone it would end before it.
    EXPECT_EQ(buffer(t), std::string("Main\0", 5));
    // These compare pointers, not characters: all three entries must return the same address in
    // the text buffer.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(zu_stringarray_getstring(t, i), zu_stringarray_getstring(t, 0));
    EXPECT_EQ(zu_stringarray_getstringindex(t, "mAiN"), 0);
    // A new equal text is linked directly behind the first entry, not at the tail. Entry 1 gives
    // 0, 1; entry 2 then goes in between and gives 0, 2, 1.
    EXPECT_EQ(zu_stringarray_getnextstringindex(t, 0), 2);
    EXPECT_EQ(zu_stringarray_getnextstringindex(t, 2), 1);
    EXPECT_EQ(zu_stringarray_getnextstringindex(t, 1), -1);
    // Neither a longer text with the same beginning nor a mere prefix may match.
    EXPECT_EQ(zu_stringarray_getstringindex(t, "mainx"), -1);
    EXPECT_EQ(zu_stringarray_getstringindex(t, "Mai"), -1);
    expectconsistent(t);

    // Removing the head renumbers the rest: former entries 1 and 2 become 0 and 1, so the
    // remaining chain 2, 1 now reads 1, 0.
    zu_stringarray_deletestring(t, 0);
    ASSERT_EQ(zu_stringarray_getnbstring(t), 2);
    EXPECT_STREQ(zu_stringarray_getstring(t, 0), "Main");
    EXPECT_STREQ(zu_stringarray_getstring(t, 1), "Main");
    EXPECT_EQ(zu_stringarray_getstringindex(t, "main"), 1) << "the former entry 2 heads the chain";
    EXPECT_EQ(zu_stringarray_getnextstringindex(t, 1), 0);
    EXPECT_EQ(zu_stringarray_getnextstringindex(t, 0), -1);
    expectconsistent(t);

    // The higher index goes first, so the other entry keeps its number 0.
    zu_stringarray_deletestring(t, 1);
    zu_stringarray_deletestring(t, 0);
    EXPECT_EQ(zu_stringarray_getnbstring(t), 0);
    EXPECT_EQ(textsize(t), 0) << "the last user of a text removes it";
    EXPECT_EQ(zu_stringarray_getstringindex(t, "main"), -1);
    zu_stringarray_free(t);
}

TEST_F(StringArray, OnlyAsciiLettersFold)
{
    zu_tstringarray *t = zu_stringarray_new();
    zu_stringarray_insertstring(t, "\xC9t\xE9");
    zu_stringarray_insertstring(t, "a_[");
    // Bytes C9 and E9 differ by 0x20, just as upper and lower case letters do, but lie outside A
    // to Z, so they must stay different. The 'T' in the next lookup does fold.
    EXPECT_EQ(zu_stringarray_getstringindex(t, "\xE9T\xE9"), -1);
    EXPECT_EQ(zu_stringarray_getstringindex(t, "\xC9T\xE9"), 0);
    EXPECT_EQ(zu_stringarray_getstringindex(t, "A_["), 1);
    // '[' and '{' are also 0x20 apart and sit just outside the letter ranges, which catches
    // folding that only flips that bit.
    EXPECT_EQ(zu_stringarray_getstringindex(t, "a_{"), -1);
    EXPECT_EQ(zu_stringarray_insertstring(t, ""), 2);
    EXPECT_EQ(zu_stringarray_getstringindex(t, ""), 2);
    zu_stringarray_free(t);
}

// The hash an entry keeps is stored in the SARR chunk: it is the case-folded
// CRC-32 of the text as kept, for letters of both cases, high-bit bytes and
// a text cut at 511 characters (inserted without a copy of its own); the
// cut text is found by either spelling, and replacing rehashes the same way.
TEST_F(StringArray, StoredHashIsTheCaseFoldedCrcOfTheText)
{
    // Holds the byte values 1 to 255 in order. Zero is left out because it would end the text when
    // passed as a C string.
    std::string all;
    for (int c = 1; c < 256; c++)
        all += (char)c;
    // The two slices cover bytes 1 to 200 and 61 to 255, so between them each nonzero byte value
    // is hashed and both contain the whole alphabet in both cases.
    std::vector<std::string> texts = {"", "a", "Ab", "aBc", "ABCD", "label@12345", "$d1", "Zz@[`{", all.substr(0, 200),
                                      all.substr(60, 255 - 60)};
    // Lengths 1 to 9 follow one another without a gap, so a hash routine that works on several
    // bytes at a time meets different remainders.
    for (int n = 1; n <= 9; n++)
        texts.push_back(std::string((size_t)n, 'Q'));
    // 601 characters, of which 511 are kept. Both the 'x' and the 'Y' appended later lie behind
    // the cut and must not influence the stored hash.
    texts.push_back(std::string(600, 'M') + "x");
    zu_tstringarray *t = zu_stringarray_new();
    for (const std::string &text : texts) {
        int i = zu_stringarray_insertstring(t, text.c_str());
        ASSERT_GE(i, 0);
        const char *kept = zu_stringarray_getstring(t, i);
        auto *cells = static_cast<tstringarrayentry *>(zu_xarray_getptrcell(t->entry));
        EXPECT_EQ(cells[i].hash, zu_str_getcrccase(kept)) << text.size();
        // The two lookups are compared with each other rather than with i, which also holds if an
        // earlier equal entry heads the chain.
        EXPECT_EQ(zu_stringarray_getstringindex(t, kept), zu_stringarray_getstringindex(t, text.c_str()));
        zu_stringarray_replacestring(t, i, (text + "Y").c_str());
        // Fetched again because the replacement changes the table, and the earlier pointer is not
        // to be relied on afterwards.
        cells = static_cast<tstringarrayentry *>(zu_xarray_getptrcell(t->entry));
        EXPECT_EQ(cells[i].hash, zu_str_getcrccase(zu_stringarray_getstring(t, i))) << text.size();
    }
    zu_stringarray_free(t);
}

// Inserts, deletes and replaces at random over few distinct texts (so that
// chains are long and buckets shared) and checks the table after each step
// against a plain list; user values follow their entries.
TEST_F(StringArray, RenumberingKeepsEveryLinkAgainstAModel)
{
    // A fixed seed makes the run repeatable, so a failing step can be reached again.
    std::mt19937 rng(7);
    std::vector<std::string> pool;
    // 1500 names over 700 numbers give 700 distinct folded texts. Because 700 is not a multiple of
    // 3, repeats differ in case: number 0 appears as "sym0X" and, at i = 700, as "sym0x".
    for (int i = 0; i < 1500; i++)
        pool.push_back("sym" + std::to_string(i % 700) + (i % 3 == 0 ? "X" : "x"));
    zu_tstringarray *t = zu_stringarray_new();
    std::vector<std::string> model;
    std::vector<int> values;
    // Rises with each write, so no two entries carry the same user value and a mixed-up
    // renumbering cannot go unnoticed.
    int tag = 0;
    for (int step = 0; step < 4000; step++) {
        int op = (int)(rng() % 10);
        // Six draws in ten insert, three delete and one replaces, so the table grows by about 0.3
        // entries a step. An empty model forces an insert, which keeps the remainders by
        // model.size() below from dividing by zero.
        if (op < 6 || model.empty()) {
            const std::string &s = pool[rng() % pool.size()];
            // A new entry takes the old count as its index. The test stops otherwise, since model
            // and table would no longer be numbered alike.
            ASSERT_EQ(zu_stringarray_insertstring(t, s.c_str()), (int)model.size());
            zu_stringarray_setuservalue(t, (int)model.size(), ++tag);
            // The id is the negated value, so the two user words cannot be swapped without being
            // seen.
            zu_stringarray_setuserid(t, (int)model.size(), -tag);
            model.push_back(s);
            values.push_back(tag);
        } else if (op < 9) {
            int i = (int)(rng() % model.size());
            zu_stringarray_deletestring(t, i);
            model.erase(model.begin() + i);
            values.erase(values.begin() + i);
        } else {
            int i = (int)(rng() % model.size());
            const std::string &s = pool[rng() % pool.size()];
            zu_stringarray_replacestring(t, i, s.c_str());
            // Replacing a text clears the entry's user value, so the test has to set it again.
            EXPECT_EQ(zu_stringarray_getuservalue(t, i), 0);
            zu_stringarray_setuservalue(t, i, ++tag);
            zu_stringarray_setuserid(t, i, -tag);
            model[i] = s;
            values[i] = tag;
        }
        // The full comparison is costly, so it runs at each 250th step and after the last one;
        // damage done in between must still be visible then.
        if (step % 250 == 0 || step == 3999) {
            ASSERT_EQ(zu_stringarray_getnbstring(t), (int)model.size());
            for (size_t i = 0; i < model.size(); i++) {
                ASSERT_EQ(lower(zu_stringarray_getstring(t, (int)i)), lower(model[i])) << i;
                ASSERT_EQ(zu_stringarray_getuservalue(t, (int)i), values[i]);
                ASSERT_EQ(zu_stringarray_getuserid(t, (int)i), -values[i]);
            }
            expectconsistent(t);
            // The ASSERTs inside expectconsistent return only from that helper, so the loop has to
            // ask for failures itself before it works on with a broken table.
            if (HasFailure()) break;
        }
    }
    zu_stringarray_free(t);
}

// Deleting an entry near the end of a table (a class's variables freed in
// turn) leaves the same links and bucket heads as deleting it while many
// entries follow it: there, the same table is given a hundred entries more
// first, removed again after.
TEST_F(StringArray, DeletingNearTheEndLinksAsDeletingInTheMiddle)
{
    struct tcase {
        int size;     // entries
        int distinct; // texts, so that chains are long and buckets shared
        // Turned into an index as size - 1 - fromend: 39 in a table of 40 deletes entry 0, and 3
        // deletes entry 36.
        int fromend;  // 0 deletes the last entry
    };
    const tcase cases[] = {{40, 9, 0}, {40, 9, 3}, {40, 9, 39}, {300, 70, 1}, {2000, 400, 0},
                           {2000, 400, 5}, {2000, 400, 63}, {2000, 400, 64}, {2000, 1990, 17}};
    // Builds the same table each time it gets the same case, since the seed comes from size and
    // fromend. That is what makes the two tables comparable.
    auto make = [](const tcase &k) {
        zu_tstringarray *t = zu_stringarray_new();
        std::mt19937 rng((uint32_t)k.size * 31u + (uint32_t)k.fromend);
        for (int i = 0; i < k.size; i++) {
            std::string s = "v" + std::to_string(rng() % (uint32_t)k.distinct) + (i % 5 == 0 ? "Q" : "q");
            zu_stringarray_insertstring(t, s.c_str());
            // The user value equals the original index, so each remaining entry shows where it
            // came from.
            zu_stringarray_setuservalue(t, i, i);
        }
        return t;
    };
    for (const tcase &k : cases) {
        SCOPED_TRACE(testing::Message() << "size " << k.size << ", " << k.fromend << " from the end");
        zu_tstringarray *near = make(k), *far = make(k);
        int at = k.size - 1 - k.fromend;
        zu_stringarray_deletestring(near, at);
        // With fromend 3 the near table has 3 entries behind the deleted one and this table 103.
        // The deletion in between must happen while they are there.
        for (int i = 0; i < 100; i++)
            zu_stringarray_insertstring(far, ("extra" + std::to_string(i)).c_str());
        zu_stringarray_deletestring(far, at);
        // Taken from the end one at a time, so no entry of the original part changes its number.
        for (int i = 0; i < 100; i++)
            zu_stringarray_deletestring(far, zu_stringarray_getnbstring(far) - 1);
        ASSERT_EQ(zu_stringarray_getnbstring(near), k.size - 1);
        ASSERT_EQ(zu_stringarray_getnbstring(far), k.size - 1);
        // Compares whole entries, with links, hash and user words, so both ways of deleting must
        // agree on the order within chains and buckets and not merely on the texts.
        for (int i = 0; i < k.size - 1; i++)
            ASSERT_EQ(memcmp(&entry(near, i), &entry(far, i), sizeof(tstringarrayentry)), 0) << "entry " << i;
        EXPECT_EQ(memcmp(near->bucket, far->bucket, ZU_STRINGARRAY_NBBUCKET * 4), 0);
        EXPECT_EQ(buffer(near), buffer(far));
        expectconsistent(near);
        zu_stringarray_free(near);
        zu_stringarray_free(far);
    }
}

// Follows the buffer byte by byte when a text loses its last user: the texts behind it close the
// gap, and the new text goes to the end.
TEST_F(StringArray, ReplacingTheOnlyUserMovesLaterTextsDown)
{
    zu_tstringarray *t = zu_stringarray_new();
    zu_stringarray_insertstring(t, "alpha");
    zu_stringarray_insertstring(t, "beta");
    zu_stringarray_insertstring(t, "gamma");
    zu_stringarray_setuservalue(t, 0, 5);
    zu_stringarray_replacestring(t, 0, "delta");
    // The buffer began as alpha, beta, gamma at offsets 0, 6 and 11. Dropping the 6 bytes of
    // "alpha" and its zero moves beta to 0 and gamma to 5, and delta is appended at 11, for 17
    // bytes in all.
    EXPECT_EQ(buffer(t), std::string("beta\0gamma\0delta\0", 17));
    EXPECT_EQ(entry(t, 1).offset, 0);
    EXPECT_EQ(entry(t, 2).offset, 5);
    EXPECT_EQ(entry(t, 0).offset, 11);
    // Entry 0 keeps its index although its text now lies last in the buffer; index order and
    // buffer order are independent.
    EXPECT_EQ(zu_stringarray_getstringindex(t, "DELTA"), 0);
    EXPECT_EQ(zu_stringarray_getstringindex(t, "alpha"), -1);
    EXPECT_EQ(zu_stringarray_getuservalue(t, 0), 0);

    // Joining an existing text goes right after its lowest other entry, and
    // a text taken from the table itself survives its own replacement.
    zu_stringarray_replacestring(t, 0, zu_stringarray_getstring(t, 2));
    EXPECT_EQ(buffer(t), std::string("beta\0gamma\0", 11));
    // Entry 0 joined behind entry 2, so the head has the higher number. Chain order follows the
    // order of joining, not the index.
    EXPECT_EQ(zu_stringarray_getstringindex(t, "gamma"), 2);
    EXPECT_EQ(zu_stringarray_getnextstringindex(t, 2), 0);
    // Entry 1 is the only user of "beta" and the argument points into the buffer that is about to
    // change, so the text must outlive its own removal.
    zu_stringarray_replacestring(t, 1, zu_stringarray_getstring(t, 1));
    EXPECT_STREQ(zu_stringarray_getstring(t, 1), "beta");
    expectconsistent(t);
    zu_stringarray_free(t);
}

// In list mode an entry is only an offset into the text buffer. Equal texts are recognised by
// scanning, and sharing shows as equal offsets; there are no buckets, chains or user words.
TEST_F(StringArray, ListModeSearchesAndSharesByOffset)
{
    zu_tstringarray *t = zu_stringarray_new();
    zu_stringarray_insertstring(t, "one");
    zu_stringarray_insertstring(t, "One");
    zu_stringarray_insertstring(t, "two");
    zu_stringarray_usehashlist(t, 0);
    EXPECT_EQ(t->flags, ZU_STRINGARRAY_LISTMODE);
    EXPECT_EQ(t->bucket, nullptr);
    // Four bytes a cell, the offset alone, against 32 bytes for an entry in hashed mode.
    EXPECT_EQ(zu_xarray_getsize(t->entry), 4);
    EXPECT_EQ(zu_stringarray_getstringindex(t, "ONE"), 0);
    // The next equal entry is simply the next higher index here, unlike the chain order of a
    // hashed table.
    EXPECT_EQ(zu_stringarray_getnextstringindex(t, 0), 1);
    EXPECT_EQ(zu_stringarray_getnextstringindex(t, 1), -1);
    // There is no room for user values in this mode, so the write is dropped and the read gives 0.
    zu_stringarray_setuservalue(t, 0, 9);
    EXPECT_EQ(zu_stringarray_getuservalue(t, 0), 0);

    EXPECT_EQ(zu_stringarray_insertstring(t, "TWO"), 3);
    EXPECT_EQ(zu_stringarray_getstring(t, 3), zu_stringarray_getstring(t, 2));
    // Removes "One", which shares its bytes with entry 0, so the buffer stays as it is. The
    // entries are now one, two, TWO.
    zu_stringarray_deletestring(t, 1);
    EXPECT_STREQ(zu_stringarray_getstring(t, 0), "one") << "a shared text stays while used";
    // Now the last user of "one" goes and its 4 bytes leave the buffer, so the offsets of both
    // remaining entries must drop from 4 to 0.
    zu_stringarray_deletestring(t, 0);
    EXPECT_EQ(buffer(t), std::string("two\0", 4));
    EXPECT_STREQ(zu_stringarray_getstring(t, 1), "two");
    // Entry 1 still uses "two", so that text stays and "three" is appended behind it.
    zu_stringarray_replacestring(t, 0, "three");
    EXPECT_EQ(buffer(t), std::string("two\0three\0", 10));
    // This takes the last user of "two" away. Entry 1 then joins the stored "three", whose
    // spelling wins over the one passed in.
    zu_stringarray_replacestring(t, 1, "THREE");
    EXPECT_EQ(buffer(t), std::string("three\0", 6));
    EXPECT_EQ(zu_stringarray_getstring(t, 1), zu_stringarray_getstring(t, 0));
    zu_stringarray_free(t);
}

// Turning a hashed table into a list and back rebuilds chains and buckets from the texts alone.
// Indexes and lookups survive this; user values do not.
TEST_F(StringArray, ModeSwitchRoundTripKeepsIndexesAndLookups)
{
    zu_tstringarray *t = zu_stringarray_new();
    std::vector<std::string> texts;
    // 300 entries over 120 names: names 0 to 59 appear three times and the others twice, so the
    // rebuilt table has real chains to restore.
    for (int i = 0; i < 300; i++)
        texts.push_back("name" + std::to_string(i % 120) + (i % 2 ? "A" : "a"));
    for (auto &s : texts)
        zu_stringarray_setuservalue(t, zu_stringarray_insertstring(t, s.c_str()), 3);
    // Keeps the chain head found for each text, since a lookup could otherwise return a different,
    // equally spelled entry after the round trip without being noticed.
    std::vector<int> before;
    for (auto &s : texts)
        before.push_back(zu_stringarray_getstringindex(t, s.c_str()));

    zu_stringarray_usehashlist(t, 0);
    zu_stringarray_usehashlist(t, 0); // already list mode: nothing happens
    zu_stringarray_usehashlist(t, 1);
    EXPECT_EQ(t->flags, 0);
    ASSERT_EQ(zu_stringarray_getnbstring(t), 300);
    for (int i = 0; i < 300; i++) {
        EXPECT_EQ(lower(zu_stringarray_getstring(t, i)), lower(texts[i]));
        EXPECT_EQ(zu_stringarray_getstringindex(t, texts[i].c_str()), before[i]);
        // The value 3 set above was lost when the entries shrank to offsets, and the way back
        // fills in 0.
        EXPECT_EQ(zu_stringarray_getuservalue(t, i), 0);
    }
    expectconsistent(t);
    zu_stringarray_free(t);
}

// Records what the callback below saw; it stays 0 if zu_stringarray_free does not call it.
int released = 0;
// Reads through the pointer it receives, so the test can tell that parentclass was passed on, and
// not just that some call took place.
void release(void *parent) { released = *static_cast<int *>(parent); }

TEST_F(StringArray, NullTablesOutOfRangeAndLongTexts)
{
    // A null table reads as an empty one: count and user value 0, no text, and -1 for indexes. The
    // calls that would change it do nothing.
    EXPECT_EQ(zu_stringarray_getnbstring(nullptr), 0);
    EXPECT_EQ(zu_stringarray_getstring(nullptr, 0), nullptr);
    EXPECT_EQ(zu_stringarray_getstringindex(nullptr, "a"), -1);
    EXPECT_EQ(zu_stringarray_getnextstringindex(nullptr, 0), -1);
    EXPECT_EQ(zu_stringarray_insertstring(nullptr, "a"), -1);
    EXPECT_EQ(zu_stringarray_getuservalue(nullptr, 0), 0);
    zu_stringarray_replacestring(nullptr, 0, "a");
    zu_stringarray_deletestring(nullptr, 0);
    zu_stringarray_usehashlist(nullptr, 0);
    zu_stringarray_setuserid(nullptr, 0, 1);
    zu_stringarray_free(nullptr);

    zu_tstringarray *t = zu_stringarray_new();
    EXPECT_EQ(zu_stringarray_insertstring(t, nullptr), -1);
    EXPECT_EQ(zu_stringarray_getstringindex(t, nullptr), -1);
    zu_stringarray_insertstring(t, "a");
    // With one entry in the table, 1 is the first index past the end. INT_MIN catches range checks
    // that do arithmetic on the index before testing it.
    for (int i : {-1, 1, INT_MIN}) {
        EXPECT_EQ(zu_stringarray_getstring(t, i), nullptr);
        EXPECT_EQ(zu_stringarray_getnextstringindex(t, i), -1);
        EXPECT_EQ(zu_stringarray_getuserid(t, i), 0);
        zu_stringarray_setuservalue(t, i, 1);
        zu_stringarray_replacestring(t, i, "b");
        zu_stringarray_deletestring(t, i);
    }
    // A null text leaves the entry alone, just as the out-of-range calls above did; the count and
    // text checked next would show either going wrong.
    zu_stringarray_replacestring(t, 0, nullptr);
    EXPECT_EQ(zu_stringarray_getnbstring(t), 1);
    EXPECT_STREQ(zu_stringarray_getstring(t, 0), "a");

    // A table holds tstr texts: a longer one counts by its first 511 bytes.
    std::string longtext(700, 'q');
    int i = zu_stringarray_insertstring(t, longtext.c_str());
    EXPECT_EQ(strlen(zu_stringarray_getstring(t, i)), 511u);
    // The text looked up is cut the same way as a stored one, so the full 700 characters and their
    // first 511 both find the entry.
    EXPECT_EQ(zu_stringarray_getstringindex(t, longtext.c_str()), i);
    EXPECT_EQ(zu_stringarray_getstringindex(t, longtext.substr(0, 511).c_str()), i);

    int parent = 42;
    // The table hands parentclass to deleteparentclass while it is being freed. The local variable
    // lives until after that call.
    t->parentclass = &parent;
    t->deleteparentclass = release;
    zu_stringarray_free(t);
    EXPECT_EQ(released, 42);
}

// Stored tables.

typedef std::vector<uint8_t> bytes;

// Little-endian chunk bytes built from the format, independent of the
// chunk layer.
struct chunkwriter {
    bytes b;
    // Start positions of the chunks still open, innermost last, so that chunks can be nested.
    std::vector<size_t> open;
    void raw(const void *p, size_t n) { b.insert(b.end(), (const uint8_t *)p, (const uint8_t *)p + n); }
    // Shifts the value out byte by byte, lowest first, so the result does not depend on the
    // machine's byte order.
    void i32(int32_t v)
    {
        for (int k = 0; k < 4; k++)
            b.push_back((uint8_t)((uint32_t)v >> (8 * k)));
    }
    void u16(int v)
    {
        b.push_back((uint8_t)v);
        b.push_back((uint8_t)(v >> 8));
    }
    // Writes the tag and a size of 0 to hold the place; end() fills in the real size. The position
    // is noted before the tag, because sizes are counted from there.
    void begin(const char *tag)
    {
        open.push_back(b.size());
        raw(tag, 4);
        i32(0);
    }
    // Closes the innermost open chunk, so each begin() needs its own end(), and children must be
    // closed before their parent.
    void end()
    {
        size_t at = open.back();
        open.pop_back();
        // The size includes the 8 bytes of tag and size field: an intchunk gives 12, and a chunk
        // without contents 8.
        int32_t size = (int32_t)(b.size() - at);
        memcpy(&b[at + 4], &size, 4);
    }
    void intchunk(const char *tag, int32_t v)
    {
        begin(tag);
        i32(v);
        end();
    }
    // Packed string of a short text: one method 3 literal block.
    void packedstring(const char *text)
    {
        // Counts the terminating zero. "old" gives l = 4 and is written as the words 4 and 5, the
        // byte 3 and the four characters; the second word counts the block byte plus the text.
        int l = (int)strlen(text) + 1;
        u16(l);
        u16(l + 1);
        b.push_back((uint8_t)(l - 1));
        raw(text, (size_t)l);
    }
};

const char *FILENAME = "table.sarr";

// Saves into a file held in memory and returns its bytes. The name is shared with loadbytes, so
// each uninstalls the file before it returns.
bytes savebytes(zu_tstringarray *t)
{
    zu_filememory_directcreate(FILENAME);
    int h = -1;
    zu_file_open(FILENAME, &h, 0);
    zu_stringarray_savechunck(t, h);
    zu_file_close(h);
    void *p = nullptr;
    int n = 0;
    zu_filememory_getbuffer(FILENAME, &p, &n);
    // The bytes are copied out while the memory file is still installed, because p points into its
    // buffer.
    bytes b((uint8_t *)p, (uint8_t *)p + n);
    zu_filememory_uninstall(FILENAME);
    return b;
}

// Loads from a memory file and returns the new table, which the caller frees, or null when the
// chunk is absent or refused.
zu_tstringarray *loadbytes(const bytes &b, int offset = 0)
{
    zu_filememory_directinstall(FILENAME, b.data(), (int)b.size());
    int h = -1;
    zu_file_open(FILENAME, &h, 1);
    zu_tstringarray *t = zu_stringarray_loadchunck(h, zu_file_getsize(FILENAME), offset);
    // Checked before the file is closed and on failed loads too: a loader that gives up halfway
    // must still close the chunks it opened.
    EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0) << "every chunk closed";
    zu_file_close(h);
    zu_filememory_uninstall(FILENAME);
    return t;
}

// Same entries, links, texts, buckets, flags and name.
void expectsame(zu_tstringarray *a, zu_tstringarray *b)
{
    // Ends only this helper, so callers that go on using b test it for null themselves.
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a->name, b->name);
    EXPECT_EQ(a->flags, b->flags);
    EXPECT_EQ(buffer(a), buffer(b));
    int n = zu_stringarray_getnbstring(a);
    ASSERT_EQ(zu_stringarray_getnbstring(b), n);
    // A list table has no buckets or links to compare, so its offsets are enough, and entry() must
    // not be used on it.
    if (a->flags & ZU_STRINGARRAY_LISTMODE) {
        for (int i = 0; i < n; i++)
            EXPECT_EQ(zu_xarray_getcellint32(a->entry, i, 0), zu_xarray_getcellint32(b->entry, i, 0));
        EXPECT_EQ(b->bucket, nullptr);
        return;
    }
    for (int i = 0; i < n; i++)
        EXPECT_EQ(memcmp(&entry(a, i), &entry(b, i), 32), 0) << "entry " << i;
    // 1024 bucket heads of 4 bytes each.
    EXPECT_EQ(memcmp(a->bucket, b->bucket, 4096), 0);
}

// A table with shared texts, collisions in the buckets, holes left by
// deletions and user values.
zu_tstringarray *sampletable()
{
    zu_tstringarray *t = zu_stringarray_new();
    for (int i = 0; i < 2500; i++) {
        // 2500 entries over 1800 texts, so label0 to label699 are each inserted twice.
        std::string s = "label" + std::to_string(i % 1800);
        int k = zu_stringarray_insertstring(t, s.c_str());
        zu_stringarray_setuservalue(t, k, i);
        zu_stringarray_setuserid(t, k, i * 7);
    }
    for (int i = 0; i < 300; i++)
        zu_stringarray_deletestring(t, i * 5);
    return t;
}

// Compares a saved table with bytes put together by hand, which pins the order of the chunks, the
// layout of an entry and the size fields. A mistake made alike in saving and loading would pass a
// round trip but not this.
TEST_F(StringArray, SavedChunkHasTheDescribedBytes)
{
    zu_tstringarray *t = zu_stringarray_new();
    zu_stringarray_insertstring(t, "ab");
    zu_stringarray_insertstring(t, "AB");
    zu_stringarray_setuservalue(t, 1, 77);
    zu_stringarray_setuserid(t, 1, -3);
    uint32_t h = zu_str_getcrccase("ab");

    chunkwriter w;
    w.begin("SARR");
    w.intchunk("VERS", 6481);
    w.begin("NAME");
    w.packedstring("");
    w.end();
    w.intchunk("FLAG", 0);
    w.begin("HLST");
    // The entry count comes before the entries themselves.
    w.i32(2);
    // The words are offset, previous and next equal, hash, previous and next in the bucket, user
    // value and user id. Entry 0 heads both its equal chain and its bucket, with entry 1 behind it
    // in each.
    for (int32_t v : {0, -1, 1, (int32_t)h, -1, 1, 0, 0})
        w.i32(v);
    for (int32_t v : {0, 0, -1, (int32_t)h, 0, -1, 77, -3})
        w.i32(v);
    w.end();
    w.begin("TBUF");
    // Three bytes take in the literal's terminating zero. "AB" adds nothing, since it shares this
    // text.
    w.raw("ab", 3);
    w.end();
    w.begin("HCRC");
    // Both entries have the same hash, so a single bucket is used and it points to entry 0; the
    // other 1023 hold -1.
    for (int b = 0; b < 1024; b++)
        w.i32(b == (int)(h & 1023) ? 0 : -1);
    w.end();
    w.end();
    EXPECT_EQ(savebytes(t), w.b);

    zu_tstringarray *back = loadbytes(w.b);
    expectsame(t, back);
    zu_stringarray_free(back);
    zu_stringarray_free(t);

    // A null table is saved as an empty placeholder chunk, 8 bytes of header under another tag, so
    // the file still has a chunk in its place.
    EXPECT_EQ(savebytes(nullptr), bytes({'O', 'B', 'J', 'E', 8, 0, 0, 0}));
}

// Sends a table with chains, shared buckets and renumbered entries through a file, once hashed and
// once as a list, then changes the loaded one to see that it is complete enough to work on.
TEST_F(StringArray, SaveAndLoadKeepBothModes)
{
    for (int list : {0, 1}) {
        zu_tstringarray *t = sampletable();
        strcpy(t->name, "symbols");
        if (list) zu_stringarray_usehashlist(t, 0);
        zu_tstringarray *back = loadbytes(savebytes(t));
        expectsame(t, back);
        if (back != nullptr) {
            EXPECT_EQ(zu_stringarray_getstringindex(back, "LABEL17"), zu_stringarray_getstringindex(t, "label17"));
            // Only a hashed table has the buckets and chains this helper walks.
            if (!list) expectconsistent(back);
            // A loaded table goes on working.
            zu_stringarray_deletestring(back, 3);
            zu_stringarray_insertstring(back, "label17");
            if (!list) expectconsistent(back);
        }
        zu_stringarray_free(back);
        zu_stringarray_free(t);
    }
}

TEST_F(StringArray, LoadFindsTheChunkAtItsOffsetAndReportsAMissingOne)
{
    zu_tstringarray *t = zu_stringarray_new();
    zu_stringarray_insertstring(t, "x");
    // An empty 8-byte chunk goes in front, so the table starts at offset 8 and the loader has to
    // begin where it is told.
    bytes b = {'O', 'B', 'J', 'E', 8, 0, 0, 0};
    bytes s = savebytes(t);
    b.insert(b.end(), s.begin(), s.end());
    zu_tstringarray *back = loadbytes(b, 8);
    expectsame(t, back);
    zu_stringarray_free(back);
    zu_stringarray_free(t);

    EXPECT_EQ(loadbytes(bytes({'O', 'B', 'J', 'E', 8, 0, 0, 0})), nullptr);
    // Loading reports its failure on the console window, and the newest line is the one to check.
    auto line = zu_test_consollines(1);
    EXPECT_EQ(line[0], "zu_stringarray_loadchunck() error: [SARR] not found!");
    int colour = 0;
    char text[ZU_WINBOX_CONSOLWIDTH + 1];
    zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 1, text, &colour);
    EXPECT_EQ(colour, 0x8000);
}

// The layouts older writers produced, written here from their description
// with the contents of a live table.
struct layout {
    int version; // -1: no VERS chunk
    bool hcrc;
};

bytes oldchunk(zu_tstringarray *t, layout l)
{
    // A table without a VERS chunk is read as the oldest layout, so it counts as version 0 in the
    // comparisons below.
    int v = l.version < 0 ? 0 : l.version;
    int n = zu_stringarray_getnbstring(t);
    chunkwriter w;
    w.begin("SARR");
    if (l.version >= 0) w.intchunk("VERS", l.version);
    w.begin("NAME");
    // From 6227 on the name is a packed string; before that it is a fixed field of 512 bytes.
    if (v >= 6227) {
        w.packedstring(t->name);
    } else {
        tstr field = {};
        strcpy(field, t->name);
        field[300] = 'z'; // bytes after the terminator are not part of the name
        w.raw(field, 512);
    }
    w.end();
    w.intchunk("FLAG", 0);
    // The entry chunk changed its tag at 6481 but not its contents; their form depends on the
    // check for 5974 below.
    w.begin(v >= 6481 ? "HLST" : "TEXT");
    w.i32(n);
    for (int i = 0; i < n; i++) {
        tstringarrayentry &e = entry(t, i);
        // Entries from 5974 on have eight words. Older ones have five, without hash and bucket
        // links, so a loader must work those out from the text.
        if (v >= 5974) {
            for (int32_t x : {e.offset, e.previousequal, e.nextequal, (int32_t)e.hash, e.bucketprevious, e.bucketnext,
                              e.uservalue, e.userid})
                w.i32(x);
        } else {
            for (int32_t x : {e.offset, e.previousequal, e.nextequal, e.uservalue, e.userid})
                w.i32(x);
        }
    }
    w.end();
    w.begin("TBUF");
    std::string text = buffer(t);
    // From 5974 on the text is stored as it stands. Before that it is packed, with the unpacked
    // size in front.
    if (v >= 5974) {
        w.raw(text.data(), text.size());
    } else {
        std::vector<uint8_t> packed(zu_crunch_getsize((int)text.size()));
        // Goes in as the number of bytes to pack and comes back as the packed size, which is what
        // gets written below.
        int p = (int)text.size();
        zu_crunch_pack((const uint8_t *)text.data(), nullptr, packed.data(), 0, &p, zu_crunch_typelzsshuffman);
        w.i32((int32_t)text.size());
        w.raw(packed.data(), (size_t)p);
    }
    w.end();
    // Without this chunk the loader has no bucket heads to read and must rebuild them.
    if (v >= 5974 && l.hcrc) {
        w.begin("HCRC");
        w.raw(t->bucket, 4096);
        w.end();
    }
    w.end();
    return w.b;
}

TEST_F(StringArray, OlderLayoutsLoadWithRebuiltBuckets)
{
    // Built by insertion only, so rebuilt buckets come out the same.
    zu_tstringarray *t = zu_stringarray_new();
    strcpy(t->name, "old");
    for (int i = 0; i < 1500; i++) {
        std::string s = (i % 2 ? "Sym" : "sym") + std::to_string(i % 1100);
        // The value starts at 1, so even entry 0 has a user value that differs from the 0 of a
        // lost one.
        zu_stringarray_setuservalue(t, zu_stringarray_insertstring(t, s.c_str()), i + 1);
    }
    // The versions sit on both sides of each change in format: 5973 and 5974, 6226 and 6227, 6480
    // and 6481. The last case has the newest entry layout but no bucket chunk.
    for (layout l : {layout{-1, false}, layout{5973, false}, layout{5974, true}, layout{6226, true}, layout{6227, true},
                     layout{6480, true}, layout{6481, false}}) {
        SCOPED_TRACE(l.version);
        zu_tstringarray *back = loadbytes(oldchunk(t, l));
        expectsame(t, back);
        if (back != nullptr) {
            expectconsistent(back);
            // Texts repeat after 1100 entries, so text 5 belongs to entries 5 and 1105, and the
            // first one inserted heads the chain.
            EXPECT_EQ(zu_stringarray_getstringindex(back, "SYM5"), 5);
            EXPECT_EQ(zu_stringarray_getnextstringindex(back, 5), 1105);
        }
        zu_stringarray_free(back);
    }
    zu_stringarray_free(t);
}

// Finds a child chunk of the SARR chunk at 0; returns its position.
size_t child(const bytes &b, const char *tag)
{
    // Skips the header of the SARR chunk, whose children follow directly.
    size_t at = 8;
    while (at + 8 <= b.size()) {
        int32_t size;
        memcpy(&size, &b[at + 4], 4);
        if (memcmp(&b[at], tag, 4) == 0) return at;
        // A chunk's size counts its own header, so adding it leads straight to the next sibling.
        at += (size_t)size;
    }
    ADD_FAILURE() << "no " << tag;
    return 0;
}

// Goes through memcpy because the position in the byte vector need not be aligned for an int32_t.
void put(bytes &b, size_t at, int32_t v) { memcpy(&b[at], &v, 4); }
int32_t get(const bytes &b, size_t at)
{
    int32_t v;
    memcpy(&v, &b[at], 4);
    return v;
}

// Word k of entry i in HLST.
size_t word(const bytes &b, int i, int k) { return child(b, "HLST") + 12 + (size_t)i * 32 + (size_t)k * 4; }

TEST_F(StringArray, DamagedChunksAreRefused)
{
    // Entries: 0 "one", 1 "ONE" (chained to 0), 2 "two"; buffer "one\0two\0".
    zu_tstringarray *t = zu_stringarray_new();
    zu_stringarray_insertstring(t, "one");
    zu_stringarray_insertstring(t, "ONE");
    zu_stringarray_insertstring(t, "two");
    const bytes good = savebytes(t);
    uint32_t htwo = zu_str_getcrccase("two");
    // Points at the contents behind the header, while tbuf below points at the header itself. The
    // size field is therefore at hcrc - 4 for one and tbuf + 4 for the other.
    size_t hcrc = child(good, "HCRC") + 8;
    size_t tbuf = child(good, "TBUF");
    // Several cases damage the bucket of "two" and expect just that entry to suffer, which needs
    // the two texts to lie in different buckets.
    ASSERT_NE(htwo & 1023, zu_str_getcrccase("one") & 1023);

    struct damage {
        const char *what;
        void (*apply)(bytes &b, size_t hcrc, size_t tbuf, uint32_t htwo);
    };
    // Each case spoils one rule of an otherwise good file. "two" starts at offset 4 in 8 bytes of
    // text, so offset 8 is the first one past the end and 5 points into the middle of the word.
    const damage cases[] = {
        {"table past the file", [](bytes &b, size_t, size_t, uint32_t) { put(b, 4, get(b, 4) + 1); }},
        {"offset past the text", [](bytes &b, size_t, size_t, uint32_t) { put(b, word(b, 2, 0), 8); }},
        {"offset inside a text", [](bytes &b, size_t, size_t, uint32_t) { put(b, word(b, 2, 0), 5); }},
        {"negative offset", [](bytes &b, size_t, size_t, uint32_t) { put(b, word(b, 2, 0), -4); }},
        {"next equal past the end", [](bytes &b, size_t, size_t, uint32_t) { put(b, word(b, 0, 2), 3); }},
        {"previous equal below -1", [](bytes &b, size_t, size_t, uint32_t) { put(b, word(b, 1, 1), -2); }},
        {"equal chain one way only", [](bytes &b, size_t, size_t, uint32_t) { put(b, word(b, 1, 1), -1); }},
        {"equal chain cycle",
         [](bytes &b, size_t, size_t, uint32_t) {
             // Entries 0 and 1 now point at each other in both directions. Each link has its
             // counterpart, but the chain has no head, so checking links pair by pair does not
             // find this.
             put(b, word(b, 0, 1), 1);
             put(b, word(b, 1, 2), 0);
         }},
        {"two chains on one text",
         [](bytes &b, size_t, size_t, uint32_t) {
             // Both links are cut, so each entry looks like a complete chain of its own while the
             // two still share offset 0.
             put(b, word(b, 1, 1), -1);
             put(b, word(b, 0, 2), -1);
         }},
        {"bucket next past the end", [](bytes &b, size_t, size_t, uint32_t) { put(b, word(b, 2, 5), 9); }},
        {"bucket next to itself", [](bytes &b, size_t, size_t, uint32_t) { put(b, word(b, 2, 5), 2); }},
        {"bucket head past the end",
         [](bytes &b, size_t hcrc, size_t, uint32_t h) { put(b, hcrc + (h & 1023) * 4, 3); }},
        {"bucket head below -1", [](bytes &b, size_t hcrc, size_t, uint32_t) { put(b, hcrc + 4 * 17, -7); }},
        {"entry in no bucket", [](bytes &b, size_t hcrc, size_t, uint32_t h) { put(b, hcrc + (h & 1023) * 4, -1); }},
        {"hash of another text", [](bytes &b, size_t, size_t, uint32_t) { put(b, word(b, 2, 3), 0x1234); }},
        {"text without final zero", [](bytes &b, size_t, size_t tbuf, uint32_t) { b[tbuf + 8 + 7] = 'x'; }},
        {"entry count past the chunk", [](bytes &b, size_t, size_t, uint32_t) { put(b, word(b, 0, 0) - 4, 4); }},
        {"huge entry count", [](bytes &b, size_t, size_t, uint32_t) { put(b, word(b, 0, 0) - 4, 0x01000000); }},
        {"negative entry count", [](bytes &b, size_t, size_t, uint32_t) { put(b, word(b, 0, 0) - 4, -1); }},
        {"entry chunk past the table",
         [](bytes &b, size_t, size_t, uint32_t) { put(b, child(b, "HLST") + 4, 1 << 20); }},
        {"text chunk past the table", [](bytes &b, size_t, size_t tbuf, uint32_t) { put(b, tbuf + 4, 0x7FFFFFF0); }},
        {"chunk smaller than its header", [](bytes &b, size_t, size_t tbuf, uint32_t) { put(b, tbuf + 4, 4); }},
        {"short bucket chunk",
         [](bytes &b, size_t hcrc, size_t, uint32_t) {
             // Size 100 leaves 92 bytes, or 23 bucket heads instead of 1024. The file is cut to
             // match and the outer size corrected, so the short bucket chunk is the one thing
             // wrong.
             put(b, hcrc - 4, 100);
             b.resize(hcrc + 92);
             put(b, 4, (int32_t)b.size());
         }},
    };
    // A block of a stored size the memory manager cannot give ends the
    // process with status 0, which would pass for success: the loads run
    // once in a child that must come back.
    auto loadall = [&] {
        for (const damage &d : cases) {
            // Starts from a new copy each time, so the damage of one case does not carry over into
            // the next.
            bytes b = good;
            d.apply(b, hcrc, tbuf, htwo);
            zu_tstringarray *back = loadbytes(b);
            EXPECT_EQ(back, nullptr) << d.what;
            zu_stringarray_free(back);
        }
    };
    // The child ends with 42 only if all loads returned. An EXPECT that fails inside it is not
    // reported here, so the loads run again below in this process.
    ASSERT_EXIT(
        {
            loadall();
            exit(42);
        },
        testing::ExitedWithCode(42), "");
    loadall();
    EXPECT_EQ(zu_test_consollines(1)[0], "zu_stringarray_loadchunck() error: [SARR] damaged!");

    // List mode: offsets alone are checked, and may be shared.
    zu_stringarray_usehashlist(t, 0);
    bytes list = savebytes(t);
    size_t first = child(list, "HLST") + 12;
    EXPECT_EQ(get(list, first + 4), 0) << "entries 0 and 1 share their text";
    // The third offset belongs to "two". The buffer has 8 bytes, so 8 is just past its end.
    put(list, first + 8, 8);
    EXPECT_EQ(loadbytes(list), nullptr);

    // Older layouts: the unpacked text size is checked before the block is made.
    zu_stringarray_usehashlist(t, 1);
    // The list switch dropped the chains, so the table is made hashed again first: oldchunk reads
    // full entries through entry().
    bytes old = oldchunk(t, {5973, false});
    // The first 4 bytes of TBUF are the unpacked size in this layout.
    put(old, child(old, "TBUF") + 8, 0x7FFFFFFF);
    EXPECT_EQ(loadbytes(old), nullptr);
    old = oldchunk(t, {5973, false});
    // Three entries of at most 512 bytes, zero included, can use 1536 bytes of text, so 5000
    // cannot be right even though such a block could be had.
    put(old, child(old, "TBUF") + 8, 5000);
    EXPECT_EQ(loadbytes(old), nullptr) << "more text than three entries can hold";
    zu_stringarray_free(t);
}

// The lookup as the buckets alone give it: the first entry of the bucket
// walk holding the text, then the head of its equal chain.
int bucketlookup(zu_tstringarray *t, const char *text)
{
    uint32_t h = zu_str_getcrccase(text);
    for (int i = t->bucket[h & 1023]; i != -1; i = entry(t, i).bucketnext) {
        // The hash is compared first, so the text is only looked at when the hashes agree.
        if (entry(t, i).hash != h || zu_str_cmpcase(zu_stringarray_getstring(t, i), text) != 0) continue;
        // The bucket walk may meet a later member of the chain first, while a lookup has to report
        // the head.
        while (entry(t, i).previousequal != -1)
            i = entry(t, i).previousequal;
        return i;
    }
    return -1;
}

// A large table answers through its text index; whatever is done to it,
// every lookup gives what the stored buckets and chains give.
TEST_F(StringArray, LargeTablesAnswerAsTheirBucketsDo)
{
    std::mt19937 rng(11);
    std::vector<std::string> pool;
    for (int i = 0; i < 1500; i++)
        pool.push_back("Name" + std::to_string(i));
    auto pick = [&] {
        std::string v = pool[rng() % pool.size()];
        for (char &c : v)
            if (rng() & 1) c = (char)(c ^ 0x20 * (isalpha((unsigned char)c) != 0));
        return v;
    };
    // Looks up each name as written and in capitals, since the index must fold case just as the
    // buckets do. Names that are not in the table count too: both ways must give -1.
    auto agree = [&](zu_tstringarray *t) {
        for (const std::string &text : pool) {
            ASSERT_EQ(zu_stringarray_getstringindex(t, text.c_str()), bucketlookup(t, text.c_str())) << text;
            std::string upper = text;
            for (char &c : upper)
                c = (char)toupper((unsigned char)c);
            ASSERT_EQ(zu_stringarray_getstringindex(t, upper.c_str()), bucketlookup(t, upper.c_str())) << upper;
        }
    };
    zu_tstringarray *t = zu_stringarray_new();
    for (int step = 0; step < 8000; step++) {
        int n = zu_stringarray_getnbstring(t);
        int op = (int)(rng() % 10);
        // Below 700 entries only inserts happen, so deletions do not shrink the table much below
        // the size where its index is used.
        if (op < 6 || n < 700) {
            std::string text = pick();
            // Asked before the insert, because afterwards the text would be found in any case.
            int b = bucketlookup(t, text.c_str());
            int k = zu_stringarray_insertstring(t, text.c_str());
            ASSERT_EQ(k, n);
            // A text already there joins its chain right after the first entry.
            if (b != -1) {
                ASSERT_EQ(entry(t, b).nextequal, k);
            }
        } else if (op < 8) {
            zu_stringarray_deletestring(t, (int)(rng() % n));
        } else {
            zu_stringarray_replacestring(t, (int)(rng() % n), pick().c_str());
        }
        if (step % 1000 == 999) {
            ASSERT_NE(t->index, nullptr);
            agree(t);
            expectconsistent(t);
        }
    }
    // A mode round trip and a save and load keep the answers.
    zu_stringarray_usehashlist(t, 0);
    // The index goes with the buckets when the table becomes a list, and has to be built again on
    // the way back and after loading.
    EXPECT_EQ(t->index, nullptr);
    zu_stringarray_usehashlist(t, 1);
    EXPECT_NE(t->index, nullptr);
    agree(t);
    zu_tstringarray *back = loadbytes(savebytes(t));
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back->index, nullptr);
    agree(back);
    expectsame(t, back);
    zu_stringarray_free(back);
    zu_stringarray_free(t);
}

// Inserts given the text's hash against plain inserts: the same entries,
// chains, buckets and index, byte for byte once saved, in both modes; a
// text read from the table's own buffer and one past 511 characters too.
TEST_F(StringArray, HashedInsertsAgreeWithPlainInserts)
{
    // Runs the same sequence in hashed mode and then in list mode, with the same seed.
    for (int list = 0; list < 2; list++) {
        std::mt19937 rng(41);
        zu_tstringarray *plain = zu_stringarray_new();
        zu_tstringarray *hashed = zu_stringarray_new();
        if (list != 0) {
            zu_stringarray_usehashlist(plain, 0);
            zu_stringarray_usehashlist(hashed, 0);
        }
        const std::string longtext(600, 'q');
        for (int i = 0; i < 2000; i++) {
            std::string text = "v" + std::to_string(rng() % 700);
            if (rng() % 3 == 0) text[0] = 'V';
            const char *put = text.c_str();
            if (i % 500 == 499) put = longtext.c_str();
            // The index is below i, the number of entries so far. The earliest such step is 96, so
            // the remainder is never taken by 0.
            if (i % 97 == 96) put = zu_stringarray_getstring(hashed, (int)(rng() % (unsigned)i));
            // Has to be copied before the inserts: put may point into the hashed table's buffer,
            // and that buffer changes during the insert.
            std::string same = put; // the plain table reads its own copy
            int a = zu_stringarray_insertstring(plain, same.c_str());
            int b = zu_stringarray_inserthashedstring(hashed, put, zu_str_getcrccase(same.c_str()));
            ASSERT_EQ(a, b) << i;
            zu_stringarray_setuservalue(plain, a, i);
            zu_stringarray_setuservalue(hashed, b, i);
        }
        if (list == 0) {
            expectconsistent(hashed);
        }
        // Comparing saved bytes covers entries, links, texts and bucket heads at once, and works
        // for both modes.
        EXPECT_EQ(savebytes(hashed), savebytes(plain));
        for (int i = 0; i < 700; i += 7) {
            std::string text = "V" + std::to_string(i);
            EXPECT_EQ(zu_stringarray_getstringindex(hashed, text.c_str()), zu_stringarray_getstringindex(plain, text.c_str()));
        }
        zu_stringarray_free(plain);
        zu_stringarray_free(hashed);
    }
    EXPECT_EQ(zu_stringarray_inserthashedstring(nullptr, "a", 0), -1);
}

// A stored table may keep texts equal ignoring case in separate chains
// (the engine never writes one): the bucket walk decides which is found,
// as it always did, however large the table.
TEST_F(StringArray, LoadedTableWithEqualTextsApartAnswersAsItsBucketsDo)
{
    // 700 filler texts make the table large, and the three spellings behind them get the indexes
    // 700 to 702.
    std::vector<std::string> texts;
    for (int i = 0; i < 700; i++)
        texts.push_back("t" + std::to_string(i));
    texts.push_back("Main");
    texts.push_back("MAIN");
    texts.push_back("mAIN");
    chunkwriter w;
    w.begin("SARR");
    w.intchunk("VERS", 6481);
    w.intchunk("FLAG", 0);
    w.begin("HLST");
    w.i32((int32_t)texts.size());
    int32_t offset = 0;
    for (size_t i = 0; i < texts.size(); i++) {
        // The links are all -1 and the hash is 0, so the three spellings stand in separate chains
        // at separate offsets. No bucket chunk is written either, so the load has to supply hashes
        // and buckets.
        for (int32_t v : {offset, -1, -1, 0, -1, -1, (int32_t)i, 0})
            w.i32(v);
        offset += (int32_t)texts[i].size() + 1;
    }
    w.end();
    w.begin("TBUF");
    for (const std::string &text : texts)
        w.raw(text.c_str(), text.size() + 1);
    w.end();
    w.end();
    zu_tstringarray *t = loadbytes(w.b);
    ASSERT_NE(t, nullptr);
    int found = bucketlookup(t, "main");
    // Any of the three spellings may be the one found. What matters is that the index agrees with
    // the bucket walk.
    EXPECT_GE(found, 700);
    EXPECT_EQ(zu_stringarray_getstringindex(t, "main"), found);
    EXPECT_EQ(zu_stringarray_getstringindex(t, "t699"), 699);
    // Inserting joins the chain that is found; growing keeps the answers.
    int k = zu_stringarray_insertstring(t, "MaIn");
    EXPECT_EQ(entry(t, found).nextequal, k);
    for (int i = 0; i < 300; i++)
        zu_stringarray_insertstring(t, ("u" + std::to_string(i)).c_str());
    EXPECT_EQ(zu_stringarray_getstringindex(t, "MAIN"), found);
    // 703 loaded entries and "MaIn" come before u0, which is 704, so u299 is 1003.
    EXPECT_EQ(zu_stringarray_getstringindex(t, "u299"), (int)texts.size() + 300);
    zu_stringarray_free(t);
}

} // namespace

namespace {

// Folding as the table defines it: A to Z only, a text cut at 511.
std::string foldkey(const std::string &s)
{
    // Cuts before folding, so texts that differ only behind character 511 get the same key.
    std::string k = s.substr(0, ZU_STRSIZE - 1);
    for (char &c : k)
        if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
    return k;
}

// The whole visible and stored state of a table kept with std:: pieces:
// texts by index, the text buffer with its offsets, the equal chains in
// chain order, user values and ids.
struct tablemodel {
    bool list = false;
    std::vector<std::string> key;    // folded text of each entry
    std::vector<int> offset;         // of each entry in buf
    std::vector<int> value, id;      // hashed mode only
    std::string buf;                 // the stored texts with their zeros
    std::map<std::string, std::vector<int>> chain; // equal chains, first entry first

    // Plain search from the front, passing over entry skip; -1 passes over none. It does not use
    // the chains, whose head may have a higher index.
    int lowest(const std::string &k, int skip) const
    {
        for (size_t i = 0; i < key.size(); i++)
            if ((int)i != skip && key[i] == k) return (int)i;
        return -1;
    }
    // A list answers with the lowest index, a hashed table with the head of the chain. The two
    // differ once a head has been deleted or replaced.
    int find(const std::string &text) const
    {
        std::string k = foldkey(text);
        if (list) return lowest(k, -1);
        auto c = chain.find(k);
        return c == chain.end() ? -1 : c->second.front();
    }
    // Expects a valid i: in hashed mode at() throws if the key has no chain, and the search then
    // finds i in its own chain.
    int next(int i) const
    {
        if (list) {
            for (size_t j = (size_t)i + 1; j < key.size(); j++)
                if (key[j] == key[(size_t)i]) return (int)j;
            return -1;
        }
        const std::vector<int> &c = chain.at(key[(size_t)i]);
        auto at = std::find(c.begin(), c.end(), i);
        return at + 1 == c.end() ? -1 : *(at + 1);
    }
    // Gives entry i its text: shared with an equal entry (after it in the
    // chain) or appended.
    void place(int i, const std::string &text, int with)
    {
        // The parameter with names the entry whose text is shared, or is -1 for a new text.
        // Sharing keeps the stored spelling, so only the folded key of the new one is recorded.
        std::string k = foldkey(text);
        key[(size_t)i] = k;
        if (with == -1) {
            offset[(size_t)i] = (int)buf.size();
            buf += text.substr(0, ZU_STRSIZE - 1);
            buf += '\0';
            chain[k] = {i};
            return;
        }
        offset[(size_t)i] = offset[(size_t)with];
        std::vector<int> &c = chain[k];
        // Goes right behind with, not to the end of the chain: inserting 2 behind 0 in the chain
        // 0, 1 gives 0, 2, 1.
        c.insert(std::find(c.begin(), c.end(), with) + 1, i);
    }
    int insert(const std::string &text)
    {
        int i = (int)key.size();
        // Looked up before the new row is added, since the new entry's still unset key must not
        // take part in the search.
        int with = list ? lowest(foldkey(text), -1) : find(text);
        key.emplace_back();
        offset.push_back(0);
        value.push_back(0);
        id.push_back(0);
        place(i, text, with);
        return i;
    }
    // Takes entry i out; its text goes when no other entry uses it.
    void release(int i)
    {
        std::vector<int> &c = chain[key[(size_t)i]];
        c.erase(std::find(c.begin(), c.end(), i));
        bool shared = false;
        // Use is judged by the offset, as entries that share a text share its place in the buffer.
        // Entry i itself does not count.
        for (size_t j = 0; j < key.size(); j++)
            shared = shared || ((int)j != i && offset[j] == offset[(size_t)i]);
        if (shared) return;
        chain.erase(key[(size_t)i]);
        int at = offset[(size_t)i];
        int n = (int)strlen(buf.c_str() + at) + 1;
        buf.erase((size_t)at, (size_t)n);
        // Texts behind the removed one move down by its length with the zero. If 6 bytes at offset
        // 0 go, offsets 6 and 11 become 0 and 5.
        for (int &o : offset)
            if (o > at) o -= n;
    }
    void replace(int i, const std::string &text)
    {
        release(i);
        // Unlike an insert, a replacement joins behind the lowest other entry even if another
        // heads the chain. Entry i is passed over because its key still holds the old text, which
        // release may just have removed.
        int with = lowest(foldkey(text), i);
        value[(size_t)i] = 0;
        id[(size_t)i] = 0;
        place(i, text, with);
    }
    void erase(int i)
    {
        // Must run before the rows are erased, because it finds the text and the chain by the old
        // numbers.
        release(i);
        key.erase(key.begin() + i);
        offset.erase(offset.begin() + i);
        value.erase(value.begin() + i);
        id.erase(id.begin() + i);
        // Entry numbers above the erased one drop by one in all chains, as the table renumbers its
        // links on a deletion.
        for (auto &[k, c] : chain)
            for (int &j : c)
                if (j > i) j--;
    }
};

// Compares each entry with the model, then each probe text by lookup. The ASSERTs stop at the
// first difference but return only from here, so the caller checks HasFailure.
void expectmodel(zu_tstringarray *t, const tablemodel &m, const std::vector<std::string> &probes)
{
    int n = zu_stringarray_getnbstring(t);
    ASSERT_EQ(n, (int)m.key.size());
    ASSERT_EQ(buffer(t), m.buf);
    for (int i = 0; i < n; i++) {
        // List cells hold just the offset, so they are read as plain integers.
        int offset = m.list ? zu_xarray_getcellint32(t->entry, i, 0) : entry(t, i).offset;
        ASSERT_EQ(offset, m.offset[(size_t)i]) << "entry " << i;
        ASSERT_EQ(zu_stringarray_getnextstringindex(t, i), m.next(i)) << "entry " << i;
        ASSERT_EQ(zu_stringarray_getuservalue(t, i), m.list ? 0 : m.value[(size_t)i]);
        ASSERT_EQ(zu_stringarray_getuserid(t, i), m.list ? 0 : m.id[(size_t)i]);
    }
    for (const std::string &p : probes)
        ASSERT_EQ(zu_stringarray_getstringindex(t, p.c_str()), m.find(p)) << p;
}

} // namespace

// Seeded inserts (given the hash or not, from outside or from the table's
// own buffer), replacements, deletions and lookups in both modes, checked
// after every step against a std:: model of the stored state: the buffer's
// bytes, every offset, chain, lookup and user word. The texts fold near the
// letter range ('@' '[' '`' '{', bytes above 127), run to 511 characters and
// past them, and the tables grow through many reallocations, past the size
// at which a hashed table starts its text index.
TEST_F(StringArray, SeededOperationsMatchAStoredStateModel)
{
    // Apart from short texts around the letter range, the long ones probe the cut: 511, 512, 604
    // and 512 characters of different spelling all share one key, while 510 'm' is a text of its
    // own.
    const std::vector<std::string> pool = {
        "",   "a",   "A",   "@",   "`",    "[",    "{",    "Z",     "z",     "zZ",           "ab",
        "Ab", "abc", "aB@", "ab`", "\xC4x", "\xE4x", "\xC4X", "x\xC4", "v0",  "V0",           "label@12",
        "LABEL@12", std::string(510, 'm'), std::string(511, 'm'), std::string(511, 'M'),
        std::string(512, 'm'), std::string(600, 'm') + "tail", std::string(511, 'm') + "X"};
    for (int list = 0; list < 2; list++) {
        std::mt19937 rng(41 + list);
        std::vector<std::string> probes = pool;
        for (int i = 0; i < 900; i++)
            probes.push_back((i % 2 ? "N" : "n") + std::to_string(i % 450));
        zu_tstringarray *t = zu_stringarray_new();
        tablemodel m;
        if (list != 0) {
            zu_stringarray_usehashlist(t, 0);
            m.list = true;
        }
        int tag = 0;
        for (int step = 0; step < 2600; step++) {
            int n = (int)m.key.size();
            // Of twelve draws eight insert, two delete and two replace, so the table gains about
            // half an entry a step and ends near 1300.
            int op = (int)(rng() % 12);
            std::string text = rng() % 3 == 0 ? pool[rng() % pool.size()] : probes[rng() % probes.size()];
            if (op < 8 || n == 0) {
                const char *put = text.c_str();
                if (op == 7 && n > 0) {
                    // A stored text or its tail: the tail is a new text
                    // appended to the buffer it is read from.
                    put = zu_stringarray_getstring(t, (int)(rng() % (unsigned)n));
                    // Skips 0 to strlen characters, so the result is anything from the whole text
                    // to an empty one.
                    put += rng() % (strlen(put) + 1);
                    // Keeps a copy for the model and the hash, because put points into the buffer
                    // that the insert is about to extend.
                    text = put;
                }
                int k = op % 2 ? zu_stringarray_insertstring(t, put)
                               : zu_stringarray_inserthashedstring(t, put, zu_str_getcrccase(text.c_str()));
                ASSERT_EQ(k, m.insert(text)) << step;
                zu_stringarray_setuservalue(t, k, ++tag);
                zu_stringarray_setuserid(t, k, -tag);
                // Recorded in list mode too, where the table drops the value; expectmodel then
                // expects 0 instead.
                m.value[(size_t)k] = tag;
                m.id[(size_t)k] = -tag;
            } else if (op < 10) {
                int i = (int)(rng() % (unsigned)n);
                zu_stringarray_deletestring(t, i);
                m.erase(i);
            } else {
                int i = (int)(rng() % (unsigned)n);
                zu_stringarray_replacestring(t, i, text.c_str());
                m.replace(i, text);
            }
            // Cheap enough for each step. The full comparison follows at each tenth, and with the
            // long list of probes at each fiftieth.
            ASSERT_EQ(textsize(t), (int)m.buf.size()) << step;
            if (step % 10 == 0) expectmodel(t, m, step % 50 == 0 ? probes : pool);
            if (HasFailure()) {
                ADD_FAILURE() << "step " << step << (list ? " (list mode)" : "");
                break;
            }
        }
        if (list == 0) {
            EXPECT_NE(t->index, nullptr) << "the table grew past the index threshold";
            expectconsistent(t);
        }
        zu_stringarray_free(t);
    }
}

// A table that defers its bucket links finds, changes and saves as one that
// links every entry as it comes, whatever is done to it in between: large
// enough to be indexed, with a few texts used again and again and many used
// once, as a compiled class's operands are.
TEST_F(StringArray, DeferredBucketsFindChangeAndSaveAsLinkedOnes)
{
    // Entries to insert before the operation named next to them is applied to both tables.
    struct tstep {
        int inserts;
        char then; // d delete, r replace, l look up, s save, - nothing
    };
    const tstep steps[] = {{300, '-'}, {400, 'l'}, {700, 's'}, {900, 'd'},
                           {50, 'r'},  {2000, 'd'}, {10, 'l'}, {3000, '-'}};
    zu_tstringarray *deferred = zu_stringarray_new(), *linked = zu_stringarray_new();
    // From here on this table may leave new entries out of their buckets until something needs
    // them there.
    zu_stringarray_deferbuckets(deferred);
    std::mt19937 rng(11);
    int k = 0;
    for (const tstep &step : steps) {
        for (int i = 0; i < step.inserts; i++, k++) {
            // About two texts in three come from a set of twelve, which makes long chains; the
            // others carry the running number k and occur once.
            std::string s = rng() % 3 != 0 ? "$D" + std::to_string(rng() % 12) : "label@" + std::to_string(k);
            if (k % 7 == 0) s = lower(s);
            uint32_t h = zu_str_getcrccase(s.c_str());
            // Passes hash, user value and user id with the text in one call. Both tables must give
            // out the same index.
            ASSERT_EQ(zu_stringarray_insertvalued(deferred, s.c_str(), h, k, i),
                      zu_stringarray_insertvalued(linked, s.c_str(), h, k, i));
        }
        // Drawn even when the operation does not use it, which keeps the random sequence the same
        // whatever letters the steps carry.
        int at = (int)(rng() % (uint32_t)zu_stringarray_getnbstring(linked));
        SCOPED_TRACE(testing::Message() << "after " << k << " inserts, then " << step.then << " at " << at);
        switch (step.then) {
        case 'd':
            zu_stringarray_deletestring(deferred, at);
            zu_stringarray_deletestring(linked, at);
            break;
        case 'r':
            zu_stringarray_replacestring(deferred, at, "$d3");
            zu_stringarray_replacestring(linked, at, "$d3");
            break;
        case 'l':
            for (const char *text : {"$d5", "LABEL@7", "label@650", "absent"})
                EXPECT_EQ(zu_stringarray_getstringindex(deferred, text), zu_stringarray_getstringindex(linked, text));
            break;
        case 's':
            EXPECT_EQ(savebytes(deferred), savebytes(linked));
            break;
        }
    }
    // The last step ends without an operation, so nothing has yet made the table link its newest
    // entries. Without this check the test could pass with no link ever deferred.
    EXPECT_GT(deferred->pending, 0) << "the last inserts wait for their buckets";
    EXPECT_EQ(savebytes(deferred), savebytes(linked));
    // Reads the bucket heads directly, without a lookup to settle them first, so it relies on the
    // save above having linked the waiting entries.
    expectconsistent(deferred);
    zu_stringarray_free(deferred);
    zu_stringarray_free(linked);
}

// Room reserved ahead, the index's included, changes nothing a reader or a
// save sees, below and past the size at which the table is indexed.
TEST_F(StringArray, ReservedTablesReadAndSaveAsGrownOnes)
{
    zu_tstringarray *reserved = zu_stringarray_new(), *grown = zu_stringarray_new();
    // More than the 2000 inserts below need in entries, so the table is used with room to spare,
    // and that spare room must not reach the saved bytes.
    zu_stringarray_reserve(reserved, 3000, 30000, 2500);
    zu_stringarray_deferbuckets(reserved);
    for (int i = 0; i < 2000; i++) {
        std::string s = i % 3 == 0 ? "$D" + std::to_string(i % 40) : "label@" + std::to_string(i);
        ASSERT_EQ(zu_stringarray_insertstring(reserved, s.c_str()), zu_stringarray_insertstring(grown, s.c_str()));
        // The first check comes while the table is still small, the second when it is complete.
        if (i == 400 || i == 1999) {
            // "label@401" and "label@1999" are not yet there at the first check and must be found
            // at the second, so both answers are tested on the same table.
            for (const char *text : {"$d9", "LABEL@7", "label@401", "label@1999", "absent"})
                EXPECT_EQ(zu_stringarray_getstringindex(reserved, text), zu_stringarray_getstringindex(grown, text))
                    << text << " after " << i;
            EXPECT_EQ(savebytes(reserved), savebytes(grown)) << i;
        }
    }
    expectconsistent(reserved);
    zu_stringarray_free(reserved);
    zu_stringarray_free(grown);
}

// Distinct texts appended in one call leave the table as one insert each
// would: onto an empty table and one holding texts already, in batches
// below and across the size at which the table is indexed, into a table
// that defers its buckets, with texts of both cases and every length.
TEST_F(StringArray, AppendedDistinctTextsReadAndSaveAsInsertedOnes)
{
    struct tcase {
        const char *name;
        // Entries inserted one by one first, then the size of each batch, and the number of
        // batches.
        int before, batch, batches;
        bool defer;
    };
    const tcase cases[] = {{"small", 0, 40, 1, false},
                           {"across the index", 0, 700, 1, false},
                           {"onto an indexed table", 600, 300, 2, false},
                           {"many batches", 100, 130, 6, false},
                           {"deferred buckets", 0, 900, 2, true},
                           {"none", 20, 0, 1, false}};
    for (const tcase &k : cases) {
        SCOPED_TRACE(k.name);
        zu_tstringarray *appended = zu_stringarray_new(), *inserted = zu_stringarray_new();
        if (k.defer) {
            zu_stringarray_deferbuckets(appended);
            zu_stringarray_deferbuckets(inserted);
        }
        int next = 0;
        // A text depends only on its number, so it can be made again for the lookups below. The
        // number keeps texts distinct: 55 gives "LABEL@55" followed by 55 times 'x'.
        auto textof = [](int i) {
            std::string s = i % 5 == 0 ? "LABEL@" + std::to_string(i) : "label@" + std::to_string(i);
            return i % 11 == 0 ? s + std::string((size_t)(i % 300), 'x') : s;
        };
        for (; next < k.before; next++) {
            std::string s = textof(next);
            ASSERT_EQ(zu_stringarray_insertstring(appended, s.c_str()),
                      zu_stringarray_insertstring(inserted, s.c_str()));
        }
        for (int b = 0; b < k.batches; b++) {
            std::vector<std::string> texts;
            std::vector<const char *> put;
            std::vector<uint32_t> hashes;
            for (int i = 0; i < k.batch; i++)
                texts.push_back(textof(next++));
            // A loop of its own, after texts is full: growing that vector can move its strings and
            // leave pointers from c_str() invalid.
            for (const std::string &s : texts) {
                put.push_back(s.c_str());
                hashes.push_back(zu_str_getcrccase(s.c_str()));
                zu_stringarray_inserthashedstring(inserted, s.c_str(), hashes.back());
            }
            // Takes the texts and their hashes as parallel arrays, and relies on the caller that
            // no text repeats or is in the table already.
            ASSERT_TRUE(zu_stringarray_appenddistinct(appended, k.batch, put.data(), hashes.data()));
            ASSERT_EQ(zu_stringarray_getnbstring(appended), zu_stringarray_getnbstring(inserted));
            // The texts are distinct and went in by number, so text i must be entry i; asking in
            // lower case also tests the folding.
            for (int i = 0; i < next; i += 37) {
                std::string s = lower(textof(i));
                EXPECT_EQ(zu_stringarray_getstringindex(appended, s.c_str()), i) << s;
            }
            EXPECT_EQ(zu_stringarray_getstringindex(appended, "absent"), -1);
            EXPECT_EQ(savebytes(appended), savebytes(inserted)) << "batch " << b;
            expectconsistent(appended);
        }
        // Inserts after the append find and chain the appended texts.
        std::string again = textof(next / 2);
        EXPECT_EQ(zu_stringarray_insertstring(appended, again.c_str()),
                  zu_stringarray_insertstring(inserted, again.c_str()));
        EXPECT_EQ(savebytes(appended), savebytes(inserted));
        zu_stringarray_free(appended);
        zu_stringarray_free(inserted);
    }
    zu_tstringarray *list = zu_stringarray_new();
    zu_stringarray_usehashlist(list, 0);
    const char *text = "a";
    uint32_t hash = zu_str_getcrccase(text);
    // A list table is refused and left unchanged, so callers must look at the result and insert
    // the texts one by one instead.
    EXPECT_FALSE(zu_stringarray_appenddistinct(list, 1, &text, &hash)) << "a list table takes inserts";
    EXPECT_EQ(zu_stringarray_getnbstring(list), 0);
    EXPECT_FALSE(zu_stringarray_appenddistinct(nullptr, 1, &text, &hash));
    zu_stringarray_free(list);
}
