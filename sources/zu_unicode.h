// Velkoran Zu 16-bit strings: the twin of zu_str over 512 units of 16 bits
// (tunicode), with the same limits counted in units. Units carry no code
// page; only the ASCII range folds, counts as digits, blanks or word
// characters. Differences from the 8-bit strings: case-insensitive order
// compares unsigned units, the CRC hashes the low byte of each unit, and the
// decimal writers return nothing.
#pragma once

#include "zu_types.h"

struct zu_twex;

// Access and copy.
int zu_unicode_getchar(const uint16_t *src, int index);
void zu_unicode_setchar(uint16_t *src, int index, int value);
void zu_unicode_clear(uint16_t *string);
uint16_t *zu_unicode_copy(uint16_t *dst, const uint16_t *src);
int zu_unicode_getsize(const uint16_t *string);
uint32_t zu_unicode_getcrc(const uint16_t *text);
uint32_t zu_unicode_getcrccase(const uint16_t *text);

// Appending; each returns dst.
uint16_t *zu_unicode_append(uint16_t *dst, const uint16_t *src);
uint16_t *zu_unicode_appendcr(uint16_t *dst);
uint16_t *zu_unicode_appendtab(uint16_t *dst);
uint16_t *zu_unicode_appendchar(uint16_t *dst, int value);
void zu_unicode_appenddirseparator(uint16_t *dst);

// Comparison, search and replace.
int zu_unicode_cmp(const uint16_t *a, const uint16_t *b);
int zu_unicode_cmpcase(const uint16_t *dst, const uint16_t *src);
int zu_unicode_find(const uint16_t *haystack, const uint16_t *needle);
int zu_unicode_findcase(const uint16_t *haystack, const uint16_t *needle);
int zu_unicode_findwordonly(const uint16_t *haystack, const uint16_t *needle);
int zu_unicode_findcasewordonly(const uint16_t *haystack, const uint16_t *needle);
int zu_unicode_replace(uint16_t *string, const uint16_t *oldtext, const uint16_t *newtext);
int zu_unicode_replacecase(uint16_t *string, const uint16_t *oldtext, const uint16_t *newtext);
int zu_unicode_replacewordonly(uint16_t *string, const uint16_t *oldtext, const uint16_t *newtext);
int zu_unicode_replacecasewordonly(uint16_t *string, const uint16_t *oldtext, const uint16_t *newtext);
int zu_unicode_middle(uint16_t *dst, const uint16_t *src, int start, int count);

// Case and blanks.
void zu_unicode_ucase(uint16_t *string);
void zu_unicode_lcase(uint16_t *string);
void zu_unicode_ltrim(uint16_t *string);
void zu_unicode_rtrim(uint16_t *string);

// Numbers.
int zu_unicode_dectoint(const uint16_t *string);
int32_t zu_unicode_dectolong(const uint16_t *string);
float zu_unicode_dectofloat(const uint16_t *string);
void zu_unicode_inttodec(uint16_t *dst, int value);
void zu_unicode_inttohex(uint16_t *dst, int value);
void zu_unicode_inttobin(uint16_t *dst, int value);
void zu_unicode_longtodec(uint16_t *dst, int32_t value);
void zu_unicode_longtohex(uint16_t *dst, int32_t value);
void zu_unicode_longtobin(uint16_t *dst, int32_t value);
void zu_unicode_floattodec(uint16_t *string, float number);
uint16_t *zu_unicode_appenddec(uint16_t *dst, int value);
uint16_t *zu_unicode_appendhex(uint16_t *dst, int value);
uint16_t *zu_unicode_appendbin(uint16_t *dst, int value);
uint16_t *zu_unicode_appendlongdec(uint16_t *dst, int32_t value);
uint16_t *zu_unicode_appendlonghex(uint16_t *dst, int32_t value);
uint16_t *zu_unicode_appendlongbin(uint16_t *dst, int32_t value);
uint16_t *zu_unicode_appendfloat(uint16_t *dst, float value);

// Paths.
void zu_unicode_getfiledirectory(uint16_t *dst, const uint16_t *path);
void zu_unicode_getfilename(uint16_t *dst, const uint16_t *path);
void zu_unicode_getfileextension(uint16_t *dst, const uint16_t *path);

// Narrowing to 8 bits: the low byte of each unit, ended by the first 0 byte.
void zu_unicode_convertstr(char *dst, const uint16_t *src);

// The field splitter over 16-bit lines (zu_str_getfield), "#" not starting
// a comment.
int zu_unicode_getfield(uint16_t *field, const uint16_t *line, int n);

int zu_unicode_ginstall(zu_twex *wexclass);
