// Hashed string table: the shared-text example, deletion and renumbering
// against a model, replacement, list mode and the mode switches.
#include "zu_test.h"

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

class StringArray : public ZuDriverTest {};

std::string lower(std::string s)
{
    for (char &c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

int textsize(zu_tstringarray *t) { return zu_xarray_getnbcell(t->text); }
std::string buffer(zu_tstringarray *t)
{
    return std::string(static_cast<char *>(zu_xarray_getptrcell(t->text)), (size_t)textsize(t));
}
tstringarrayentry &entry(zu_tstringarray *t, int i)
{
    return *static_cast<tstringarrayentry *>(zu_xarray_getcell(t->entry, i, 0));
}

// Every structural rule of a hashed table, checked from scratch.
void expectconsistent(zu_tstringarray *t)
{
    int n = zu_stringarray_getnbstring(t);
    std::vector<int> seen(n, 0);
    for (int b = 0; b < ZU_STRINGARRAY_NBBUCKET; b++) {
        int last = -1;
        for (int i = t->bucket[b]; i != -1; i = entry(t, i).bucketnext) {
            ASSERT_TRUE(i >= 0 && i < n);
            ASSERT_EQ(seen[i]++, 0) << "entry " << i << " twice in the buckets";
            EXPECT_EQ(entry(t, i).bucketprevious, last);
            EXPECT_EQ((int)(entry(t, i).hash & 1023), b);
            last = i;
        }
    }
    std::map<std::string, std::vector<int>> groups;
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(seen[i], 1) << "entry " << i << " in no bucket";
        EXPECT_EQ(entry(t, i).hash, zu_str_getcrccase(zu_stringarray_getstring(t, i)));
        groups[lower(zu_stringarray_getstring(t, i))].push_back(i);
    }
    int stored = 0;
    for (auto &[text, members] : groups) {
        stored += (int)text.size() + 1;
        int first = zu_stringarray_getstringindex(t, text.c_str());
        EXPECT_EQ(entry(t, first).previousequal, -1);
        std::vector<int> chain;
        for (int i = first; i != -1 && chain.size() <= members.size(); i = zu_stringarray_getnextstringindex(t, i)) {
            chain.push_back(i);
            EXPECT_EQ(entry(t, i).offset, entry(t, first).offset) << "equal texts share storage";
            int next = entry(t, i).nextequal;
            if (next != -1) {
                EXPECT_EQ(entry(t, next).previousequal, i);
            }
        }
        std::sort(chain.begin(), chain.end());
        EXPECT_EQ(chain, members) << text;
    }
    EXPECT_EQ(textsize(t), stored) << "each distinct text stored once";
}

TEST_F(StringArray, EqualTextsShareOneEntryChain)
{
    zu_tstringarray *t = zu_stringarray_new();
    EXPECT_EQ(zu_stringarray_insertstring(t, "Main"), 0);
    EXPECT_EQ(zu_stringarray_insertstring(t, "main"), 1);
    EXPECT_EQ(zu_stringarray_insertstring(t, "MAIN"), 2);
    EXPECT_EQ(buffer(t), std::string("Main\0", 5));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(zu_stringarray_getstring(t, i), zu_stringarray_getstring(t, 0));
    EXPECT_EQ(zu_stringarray_getstringindex(t, "mAiN"), 0);
    EXPECT_EQ(zu_stringarray_getnextstringindex(t, 0), 2);
    EXPECT_EQ(zu_stringarray_getnextstringindex(t, 2), 1);
    EXPECT_EQ(zu_stringarray_getnextstringindex(t, 1), -1);
    EXPECT_EQ(zu_stringarray_getstringindex(t, "mainx"), -1);
    EXPECT_EQ(zu_stringarray_getstringindex(t, "Mai"), -1);
    expectconsistent(t);

    zu_stringarray_deletestring(t, 0);
    ASSERT_EQ(zu_stringarray_getnbstring(t), 2);
    EXPECT_STREQ(zu_stringarray_getstring(t, 0), "Main");
    EXPECT_STREQ(zu_stringarray_getstring(t, 1), "Main");
    EXPECT_EQ(zu_stringarray_getstringindex(t, "main"), 1) << "the former entry 2 heads the chain";
    EXPECT_EQ(zu_stringarray_getnextstringindex(t, 1), 0);
    EXPECT_EQ(zu_stringarray_getnextstringindex(t, 0), -1);
    expectconsistent(t);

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
    EXPECT_EQ(zu_stringarray_getstringindex(t, "\xE9T\xE9"), -1);
    EXPECT_EQ(zu_stringarray_getstringindex(t, "\xC9T\xE9"), 0);
    EXPECT_EQ(zu_stringarray_getstringindex(t, "A_["), 1);
    EXPECT_EQ(zu_stringarray_getstringindex(t, "a_{"), -1);
    EXPECT_EQ(zu_stringarray_insertstring(t, ""), 2);
    EXPECT_EQ(zu_stringarray_getstringindex(t, ""), 2);
    zu_stringarray_free(t);
}

// Inserts, deletes and replaces at random over few distinct texts (so that
// chains are long and buckets shared) and checks the table after each step
// against a plain list; user values follow their entries.
TEST_F(StringArray, RenumberingKeepsEveryLinkAgainstAModel)
{
    std::mt19937 rng(7);
    std::vector<std::string> pool;
    for (int i = 0; i < 1500; i++)
        pool.push_back("sym" + std::to_string(i % 700) + (i % 3 == 0 ? "X" : "x"));
    zu_tstringarray *t = zu_stringarray_new();
    std::vector<std::string> model;
    std::vector<int> values;
    int tag = 0;
    for (int step = 0; step < 4000; step++) {
        int op = (int)(rng() % 10);
        if (op < 6 || model.empty()) {
            const std::string &s = pool[rng() % pool.size()];
            ASSERT_EQ(zu_stringarray_insertstring(t, s.c_str()), (int)model.size());
            zu_stringarray_setuservalue(t, (int)model.size(), ++tag);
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
            EXPECT_EQ(zu_stringarray_getuservalue(t, i), 0);
            zu_stringarray_setuservalue(t, i, ++tag);
            zu_stringarray_setuserid(t, i, -tag);
            model[i] = s;
            values[i] = tag;
        }
        if (step % 250 == 0 || step == 3999) {
            ASSERT_EQ(zu_stringarray_getnbstring(t), (int)model.size());
            for (size_t i = 0; i < model.size(); i++) {
                ASSERT_EQ(lower(zu_stringarray_getstring(t, (int)i)), lower(model[i])) << i;
                ASSERT_EQ(zu_stringarray_getuservalue(t, (int)i), values[i]);
                ASSERT_EQ(zu_stringarray_getuserid(t, (int)i), -values[i]);
            }
            expectconsistent(t);
            if (HasFailure()) break;
        }
    }
    zu_stringarray_free(t);
}

TEST_F(StringArray, ReplacingTheOnlyUserMovesLaterTextsDown)
{
    zu_tstringarray *t = zu_stringarray_new();
    zu_stringarray_insertstring(t, "alpha");
    zu_stringarray_insertstring(t, "beta");
    zu_stringarray_insertstring(t, "gamma");
    zu_stringarray_setuservalue(t, 0, 5);
    zu_stringarray_replacestring(t, 0, "delta");
    EXPECT_EQ(buffer(t), std::string("beta\0gamma\0delta\0", 17));
    EXPECT_EQ(entry(t, 1).offset, 0);
    EXPECT_EQ(entry(t, 2).offset, 5);
    EXPECT_EQ(entry(t, 0).offset, 11);
    EXPECT_EQ(zu_stringarray_getstringindex(t, "DELTA"), 0);
    EXPECT_EQ(zu_stringarray_getstringindex(t, "alpha"), -1);
    EXPECT_EQ(zu_stringarray_getuservalue(t, 0), 0);

    // Joining an existing text goes right after its lowest other entry, and
    // a text taken from the table itself survives its own replacement.
    zu_stringarray_replacestring(t, 0, zu_stringarray_getstring(t, 2));
    EXPECT_EQ(buffer(t), std::string("beta\0gamma\0", 11));
    EXPECT_EQ(zu_stringarray_getstringindex(t, "gamma"), 2);
    EXPECT_EQ(zu_stringarray_getnextstringindex(t, 2), 0);
    zu_stringarray_replacestring(t, 1, zu_stringarray_getstring(t, 1));
    EXPECT_STREQ(zu_stringarray_getstring(t, 1), "beta");
    expectconsistent(t);
    zu_stringarray_free(t);
}

TEST_F(StringArray, ListModeSearchesAndSharesByOffset)
{
    zu_tstringarray *t = zu_stringarray_new();
    zu_stringarray_insertstring(t, "one");
    zu_stringarray_insertstring(t, "One");
    zu_stringarray_insertstring(t, "two");
    zu_stringarray_usehashlist(t, 0);
    EXPECT_EQ(t->flags, ZU_STRINGARRAY_LISTMODE);
    EXPECT_EQ(t->bucket, nullptr);
    EXPECT_EQ(zu_xarray_getsize(t->entry), 4);
    EXPECT_EQ(zu_stringarray_getstringindex(t, "ONE"), 0);
    EXPECT_EQ(zu_stringarray_getnextstringindex(t, 0), 1);
    EXPECT_EQ(zu_stringarray_getnextstringindex(t, 1), -1);
    zu_stringarray_setuservalue(t, 0, 9);
    EXPECT_EQ(zu_stringarray_getuservalue(t, 0), 0);

    EXPECT_EQ(zu_stringarray_insertstring(t, "TWO"), 3);
    EXPECT_EQ(zu_stringarray_getstring(t, 3), zu_stringarray_getstring(t, 2));
    zu_stringarray_deletestring(t, 1);
    EXPECT_STREQ(zu_stringarray_getstring(t, 0), "one") << "a shared text stays while used";
    zu_stringarray_deletestring(t, 0);
    EXPECT_EQ(buffer(t), std::string("two\0", 4));
    EXPECT_STREQ(zu_stringarray_getstring(t, 1), "two");
    zu_stringarray_replacestring(t, 0, "three");
    EXPECT_EQ(buffer(t), std::string("two\0three\0", 10));
    zu_stringarray_replacestring(t, 1, "THREE");
    EXPECT_EQ(buffer(t), std::string("three\0", 6));
    EXPECT_EQ(zu_stringarray_getstring(t, 1), zu_stringarray_getstring(t, 0));
    zu_stringarray_free(t);
}

TEST_F(StringArray, ModeSwitchRoundTripKeepsIndexesAndLookups)
{
    zu_tstringarray *t = zu_stringarray_new();
    std::vector<std::string> texts;
    for (int i = 0; i < 300; i++)
        texts.push_back("name" + std::to_string(i % 120) + (i % 2 ? "A" : "a"));
    for (auto &s : texts)
        zu_stringarray_setuservalue(t, zu_stringarray_insertstring(t, s.c_str()), 3);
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
        EXPECT_EQ(zu_stringarray_getuservalue(t, i), 0);
    }
    expectconsistent(t);
    zu_stringarray_free(t);
}

int released = 0;
void release(void *parent) { released = *static_cast<int *>(parent); }

TEST_F(StringArray, NullTablesOutOfRangeAndLongTexts)
{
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
    for (int i : {-1, 1, INT_MIN}) {
        EXPECT_EQ(zu_stringarray_getstring(t, i), nullptr);
        EXPECT_EQ(zu_stringarray_getnextstringindex(t, i), -1);
        EXPECT_EQ(zu_stringarray_getuserid(t, i), 0);
        zu_stringarray_setuservalue(t, i, 1);
        zu_stringarray_replacestring(t, i, "b");
        zu_stringarray_deletestring(t, i);
    }
    zu_stringarray_replacestring(t, 0, nullptr);
    EXPECT_EQ(zu_stringarray_getnbstring(t), 1);
    EXPECT_STREQ(zu_stringarray_getstring(t, 0), "a");

    // A table holds tstr texts: a longer one counts by its first 511 bytes.
    std::string longtext(700, 'q');
    int i = zu_stringarray_insertstring(t, longtext.c_str());
    EXPECT_EQ(strlen(zu_stringarray_getstring(t, i)), 511u);
    EXPECT_EQ(zu_stringarray_getstringindex(t, longtext.c_str()), i);
    EXPECT_EQ(zu_stringarray_getstringindex(t, longtext.substr(0, 511).c_str()), i);

    int parent = 42;
    t->parentclass = &parent;
    t->deleteparentclass = release;
    zu_stringarray_free(t);
    EXPECT_EQ(released, 42);
}

} // namespace
