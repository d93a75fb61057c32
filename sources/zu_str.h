// Velkoran Zu bounded strings: every name, path and line of text is a tstr,
// 512 bytes holding at most 511 characters and a NUL. Nothing here
// allocates or writes past byte 511; an unterminated destination is
// repaired (NUL into byte 511) and left otherwise alone. Case folding and
// character classes are ASCII only.
#pragma once

#include "zu_types.h"

struct zu_twex;

// Access and copy.
int zu_str_getchar(const char *string, int position);
void zu_str_setchar(char *string, int position, int value);
void zu_str_clear(char *string);
char *zu_str_copy(char *dst, const char *src);
int zu_str_getsize(const char *string);

// Appending; each returns dst.
char *zu_str_append(char *dst, const char *src);
char *zu_str_appendcr(char *dst);
char *zu_str_appendtab(char *dst);
char *zu_str_appendchar(char *dst, int value);
void zu_str_appenddirseparator(char *dst);
char *zu_str_appenddec(char *dst, int value);
char *zu_str_appendhex(char *dst, int value);
char *zu_str_appendbin(char *dst, int value);
char *zu_str_appendlongdec(char *dst, int32_t value);
char *zu_str_appendlonghex(char *dst, int32_t value);
char *zu_str_appendlongbin(char *dst, int32_t value);
char *zu_str_appendfloat(char *dst, float value);

// Comparison and hash.
int zu_str_cmp(const char *a, const char *b);
int zu_str_cmpcase(const char *a, const char *b);
uint32_t zu_str_getcrc(const char *string);
uint32_t zu_str_getcrccase(const char *string);
// zu_str_getcrccase of the first n characters (0 to 512) of text, for a
// caller that knows the length already (the hashed string tables).
uint32_t zu_str_getcrccasesized(const char *text, int n);

// Search and replace.
int zu_str_find(const char *haystack, const char *needle);
int zu_str_findcase(const char *haystack, const char *needle);
int zu_str_findwordonly(const char *haystack, const char *needle);
int zu_str_findcasewordonly(const char *haystack, const char *needle);
int zu_str_replace(char *string, const char *oldtext, const char *newtext);
int zu_str_replacecase(char *string, const char *oldtext, const char *newtext);
int zu_str_replacewordonly(char *string, const char *oldtext, const char *newtext);
int zu_str_replacecasewordonly(char *string, const char *oldtext, const char *newtext);
int zu_str_middle(char *dst, const char *src, int start, int count);

// Case and blanks.
void zu_str_ucase(char *string);
void zu_str_lcase(char *string);
void zu_str_ltrim(char *string);
void zu_str_rtrim(char *string);

// Number reading.
int zu_str_dectoint(const char *string);
int32_t zu_str_dectolong(const char *string);
float zu_str_dectofloat(const char *string);

// Number writing into a caller buffer with room for the text.
char *zu_str_inttodec(char *dst, int value);
void zu_str_inttohex(char *dst, int value);
void zu_str_inttobin(char *dst, int value);
char *zu_str_longtodec(char *dst, int32_t value);
void zu_str_longtohex(char *dst, int32_t value);
void zu_str_longtobin(char *dst, int32_t value);
void zu_str_floattodec(char *dst, float value);

// Paths and conversion.
void zu_str_getfiledirectory(char *dst, const char *path);
void zu_str_getfilename(char *dst, const char *path);
void zu_str_getfileextension(char *dst, const char *path);
void zu_str_convertunicode(uint16_t *dst, const char *src);

// The field splitter of script-style lines, the compiler's and the option
// fields': field n of line into field (at most 511 characters), answering
// the code of the separators before it (0 for the keyword, 32 a blank or
// "(", 44 a comma; 0x80 or'ed for a quoted field), -1 past the last field.
int zu_str_getfield(char *field, const char *line, int n);

// Where the fields before field i end, so that reading the fields of one
// unchanged line in order skips each of them once rather than from the
// start every time. Skipping field i depends only on where field i starts.
struct zu_tstrfieldcursor {
    const void *line = nullptr;
    int i = 0, p = 0, len = 0;
    bool callform = false;
};

// As zu_str_getfield, going on from where the cursor was left on the same
// line.
int zu_str_getfieldfrom(char *field, const char *line, int n, zu_tstrfieldcursor *cursor);

int zu_str_ginstall(zu_twex *wexclass);
