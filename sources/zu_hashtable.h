// Velkoran Zu direct-index tables: the caller hashes, the table indexes. A
// table of 256 (8-bit values) or 65536 (16-bit values) buckets keeps, per
// bucket, its cells in insertion order; each cell holds one pointer and may
// own a nested table of the same width, so that a key of several bytes can
// be followed table by table.
#pragma once

#include "zu_types.h"

struct zu_twex;

struct zu_thashtable {
    uint32_t parentclass;       // owning script object
    uint32_t deleteparentclass; // zu_tdeleteparentclass
    int32_t width;              // 0: 256 buckets, 1: 65536 buckets
    uint32_t buckets;           // 256 or 65536 zu_txarray address words, 0 for empty
};
static_assert(sizeof(zu_thashtable) == 16, "table record is four words");

// A cell of a bucket.
struct thashtablecell {
    uint32_t pointer; // the caller's value
    uint32_t table;   // nested zu_thashtable owned by the cell, or 0
};
static_assert(sizeof(thashtablecell) == 8, "bucket cell is two words");

int zu_hashtable_ginstall(zu_twex *wexclass);
zu_thashtable *zu_hashtable_new8(void);
zu_thashtable *zu_hashtable_new16(void);
void zu_hashtable_free(zu_thashtable *ptr_thashtable);
int zu_hashtable_getnbcell(zu_thashtable *ptr_thashtable, int hashvalue);
void zu_hashtable_insertcell(zu_thashtable *ptr_thashtable, int hashvalue, void *pointer);
void zu_hashtable_deletecell(zu_thashtable *ptr_thashtable, int hashvalue, int index);
void zu_hashtable_deleteallcell(zu_thashtable *ptr_thashtable);
void *zu_hashtable_getpointer(zu_thashtable *ptr_thashtable, int hashvalue, int index);
void zu_hashtable_setpointer(zu_thashtable *ptr_thashtable, int hashvalue, int index, void *pointer);
zu_thashtable *zu_hashtable_inserthashtable(zu_thashtable *ptr_thashtable, int hashvalue, int index);
void zu_hashtable_deletehashtable(zu_thashtable *ptr_thashtable, int hashvalue, int index);
zu_thashtable *zu_hashtable_gethashtable(zu_thashtable *ptr_thashtable, int hashvalue, int index);
void *zu_hashtable_getparentclass(zu_thashtable *ptr_thashtable);
void zu_hashtable_setparentclass(zu_thashtable *ptr_thashtable, void *parentclass,
                                 zu_tdeleteparentclass deleteparentclass);
