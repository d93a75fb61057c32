// Velkoran Zu hashed string table: an indexed table of case-insensitive
// texts, each entry with a user value and a user id. Equal texts are stored
// once and chained. Hashed mode walks 1024 buckets keyed by the texts'
// case-folded CRC-32; list mode keeps only a text offset per entry and
// searches linearly. Stored as a SARR chunk. A large hashed table also
// keeps, in memory only, an index of its distinct texts, so that inserting
// and looking up take expected constant time whatever its size.
#pragma once

#include "zu_types.h"
#include "zu_xarray.h"

struct zu_tchunkwriter;

#define ZU_STRINGARRAY_NBBUCKET 1024
// Flag bit 0: list mode.
#define ZU_STRINGARRAY_LISTMODE 1

// An entry of a hashed table; every link is an entry index, -1 for none.
struct tstringarrayentry {
    int32_t offset;        // of the text in the text buffer
    int32_t previousequal; // chain of entries with the same text
    int32_t nextequal;
    uint32_t hash;          // zu_str_getcrccase of the text
    int32_t bucketprevious; // chain of bucket (hash AND 1023)
    int32_t bucketnext;
    int32_t uservalue;
    int32_t userid;
    int32_t spare; // unused: a cell is nine words
};
static_assert(sizeof(tstringarrayentry) == 36, "entry cell is nine words");

// A slot of the text index: the first entry of an equal chain, -1 when
// free, with its text's hash, so that a probe past other texts reads no
// entry.
struct tstringarrayslot {
    int32_t entry;
    uint32_t hash;
};

struct zu_tstringarray {
    tstr name; // empty unless read from a file
    void *parentclass;
    zu_tdeleteparentclass deleteparentclass;
    int32_t flags;
    zu_txarray *entry; // hashed: tstringarrayentry cells; list: int32 text offsets
    zu_txarray *text;  // 1-byte cells: the texts, each with its zero byte
    int32_t *bucket;   // hashed: 1024 first-entry indexes, -1 when empty; list: null
    // Not stored. Open addressing over the distinct texts of a hashed table
    // from ZU_STRINGARRAY_INDEXFROM entries on: each used slot holds the
    // first entry of an equal chain, -1 marks a free slot. Null while the
    // table is small, in list mode, or when a loaded table keeps equal
    // texts in separate chains (unindexable set: the buckets decide).
    tstringarrayslot *index;
    int32_t indexbits; // 2^indexbits slots
    int32_t indexused; // used slots
    int32_t unindexable;
    // Not stored. While the index finds texts, the buckets serve only to
    // change or store the table: a table that defers them leaves its last
    // pending entries out of their buckets until then, and links them in
    // one pass, in order, as one by one.
    int32_t deferbuckets;
    int32_t pending;
    // Not stored. The distinct texts the index is made for when it is
    // made, when more than the table then holds (zu_stringarray_reserve).
    int32_t indexkeys;
};

// Below this many entries the buckets stay short enough on their own.
#define ZU_STRINGARRAY_INDEXFROM 512

// zu_str_getcrccase of the first n characters of text (n at most 512, no
// zero among them): the hash every text inserted or looked up is stored or
// found by (zu_str_getcrccasesized).
uint32_t zu_stringarray_hash(const char *text, int n);

zu_tstringarray *zu_stringarray_new(void);
void zu_stringarray_free(zu_tstringarray *table);
// Asked for every name the compiler reads: inline.
inline int zu_stringarray_getnbstring(zu_tstringarray *table)
{
    return table == nullptr || table->entry == nullptr ? 0 : table->entry->nbused;
}
// The text of entry index, null when there is none.
inline char *zu_stringarray_getstring(zu_tstringarray *table, int index)
{
    if (index < 0 || index >= zu_stringarray_getnbstring(table) || table->text == nullptr) return nullptr;
    uint32_t cells = table->entry->pointer;
    int32_t offset = (table->flags & ZU_STRINGARRAY_LISTMODE) != 0 ? zu_ptr<int32_t>(cells)[index]
                                                                   : zu_ptr<tstringarrayentry>(cells)[index].offset;
    return zu_ptr<char>(table->text->pointer) + offset;
}
int zu_stringarray_getstringindex(zu_tstringarray *table, const char *text);
// The same lookup for a text whose zu_str_getcrccase is known already, so
// that one name looked up in several tables is hashed once.
int zu_stringarray_gethashedstringindex(zu_tstringarray *table, const char *text, uint32_t hash);
int zu_stringarray_getnextstringindex(zu_tstringarray *table, int index);
int zu_stringarray_insertstring(zu_tstringarray *table, const char *text);
// The same insert for a text whose zu_str_getcrccase is known already.
int zu_stringarray_inserthashedstring(zu_tstringarray *table, const char *text, uint32_t hash);
// Lets a table that grows large between changes leave its bucket links to
// be made when they are needed (any change other than an insert, a save):
// the table reads and saves as it would have.
void zu_stringarray_deferbuckets(zu_tstringarray *table);
// Room made at once for entries more entries and bytes more bytes of text,
// and, should the table grow large enough to be indexed, for keys distinct
// texts: a table whose size is known ahead is not grown step by step, each
// step copying all of it. Changes nothing a reader or a save sees.
void zu_stringarray_reserve(zu_tstringarray *table, int entries, int bytes, int keys);
// zu_stringarray_inserthashedstring given the entry's user value and id at
// once: one call per operand a compiler writes. first, when given, holds the first entry
// of the text's equal chain as the caller last saw it (-1 when unknown): a
// stale one is found out and the text looked up. It is set to the chain's
// first entry after the insert.
int zu_stringarray_insertvalued(zu_tstringarray *table, const char *text, uint32_t hash, int value, int id,
                                int32_t *first = nullptr);
// Texts absent from the table and distinct from one another (case aside),
// appended in order with their zu_str_getcrccase hashes: the table then
// reads and saves as one zu_stringarray_inserthashedstring each would have
// left it, without a lookup per text. False, with nothing appended, for a
// list table or when the room is refused.
bool zu_stringarray_appenddistinct(zu_tstringarray *table, int n, const char *const *texts, const uint32_t *hashes);
void zu_stringarray_replacestring(zu_tstringarray *table, int index, const char *text);
void zu_stringarray_deletestring(zu_tstringarray *table, int index);
void zu_stringarray_usehashlist(zu_tstringarray *table, int use);
int zu_stringarray_getuservalue(zu_tstringarray *table, int index);
int zu_stringarray_getuserid(zu_tstringarray *table, int index);
void zu_stringarray_setuservalue(zu_tstringarray *table, int index, int value);
void zu_stringarray_setuserid(zu_tstringarray *table, int index, int value);
// The SARR chunk. A damaged one (links, offsets or bucket heads outside the
// table, a text buffer without its final zero, sizes past the chunk) loads
// as null, like a missing one.
zu_tstringarray *zu_stringarray_loadchunck(int handle, int limit, int offset);
void zu_stringarray_savechunck(zu_tstringarray *table, int handle);
// The same SARR chunk (OBJE for a null table) laid into chunks being
// built in memory.
void zu_stringarray_savebytes(zu_tstringarray *table, zu_tchunkwriter &out);
