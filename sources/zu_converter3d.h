// Velkoran Zu scene exchange: tlx text and Wavefront OBJ.
//
// Sources: zu_converter3d.cpp (tlx reader and writer, the paths a tlx file
// may name), zu_converter3d_obj.cpp (OBJ reader and writer),
// zu_converter3d_script.cpp (script bindings).
//
// A tlx file is one importer call per line, "keyword(argument, ...)"; it
// is read into an importer record and converted by the importer. The OBJ
// reader keeps positions, texture coordinates, polygons (as fans of
// triangles), groups as objects and material names; a tlx file beside it
// ("model.obj.tlx") gives its settings and materials.
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_tscn3d;
struct zu_timporter3d;

int zu_converter3d_ginstall(zu_twex *wexclass);

// The file read into a new record, not converted; null when the file is
// missing or empty or holds no "tlx_start".
zu_timporter3d *zu_converter3d_preimporttlx(const char *filename);
// The reader itself. With inplace 1 (what preimporttlx does) a line of the
// writers' plain form is split where it lies in the text; with 0 every
// line is copied out and split as any other line is: the record is the
// same either way.
zu_timporter3d *zu_converter3d_readtlx(const char *filename, int inplace);
// Read, converted and the record freed: the scene belongs to the caller.
zu_tscn3d *zu_converter3d_importtlx(const char *filename);
// The same with any reader. Should the engine's heaps run out on the way,
// the program stops with one line naming the file and the limit rather
// than the source line that asked last.
zu_tscn3d *zu_converter3d_importwith(zu_timporter3d *(*preimport)(const char *), const char *filename);
// The scene as tlx text; a null scene touches no file (0). Saved whole or
// not at all: 0 when the file is in place, -1 when the save failed (the
// old file stays and a red console line says so).
int zu_converter3d_exporttlx(zu_tscn3d *scene, const char *filename);

// The OBJ file read into a new record (with its sidecar tlx settings when
// there is one), not converted; null when the file is missing or empty.
zu_timporter3d *zu_converter3d_preimportobj(const char *filename);
zu_tscn3d *zu_converter3d_importobj(const char *filename);
// The scene as OBJ text: the result as for zu_converter3d_exporttlx.
int zu_converter3d_exportobj(zu_tscn3d *scene, const char *filename);

// A file a tlx file names (target scene or world, merged scene): the path
// relative to the folder of the tlx file, written into resolved. 0 when
// the path is accepted; -1 (resolved empty) for an absolute path, a drive,
// or a ".." step, which would reach outside that folder.
int zu_converter3d_resolvepath(const char *tlxfilename, const char *path, char *resolved);

// One tlx line split into its fields in a single pass: field n, and the
// separator code, exactly as the script field splitter gives them (0 is
// the keyword; -1 and an empty field when there is none). Each field's
// start is found once, by skipping the fields before it as that splitter
// does, so reading every argument of a line costs one walk over it.
struct zu_tconverter3dline {
    const char *text;
    int32_t size;     // at most 511 characters
    int32_t nbknown;  // fields whose start is known
    int32_t missing;  // no field from this one on; -1 while not known
    int32_t callform; // the keyword ended at "("
    // A line of the writers' plain form, keyword(a,"b",c) with no blanks,
    // comments or quotes inside quotes: its field count (keyword included),
    // each field's start known at once; 0 for any other line.
    int32_t nbplain;
    int16_t start[ZU_STRSIZE];
};
void zu_converter3d_splitline(zu_tconverter3dline *split, const char *line);
int zu_converter3d_getlinefield(zu_tconverter3dline *split, int n, char *field);

// A number word of n characters read as zu_str_dectofloat and
// zu_str_dectoint read it, to the bit. Plain decimal words, the form the
// writers give, are read here directly with the same steps; every other
// form goes to those readers.
float zu_converter3d_wordtofloat(const char *word, int n);

// The fraction digits' values, digit d at place k (1 to 6) as d / 10^k,
// divided once in single precision exactly as the number reader divides
// them (the powers of ten up to 10^6 are exact floats).
struct zu_tconverter3dfractions {
    float at[7][10];
};
constexpr zu_tconverter3dfractions zu_converter3d_makefractions()
{
    zu_tconverter3dfractions t{};
    float w = 10.0f;
    for (int k = 1; k <= 6; k++, w = w * 10.0f)
        for (int d = 0; d < 10; d++)
            t.at[k][d] = (float)d / w;
    return t;
}
inline constexpr zu_tconverter3dfractions zu_converter3d_fractions = zu_converter3d_makefractions();

// A plain decimal, -?digits[.digits] with at most six fraction digits, from
// p up to limit, read with the number reader's own steps (the same bits as
// zu_converter3d_wordtofloat): the place just after it, or null for any
// other form. Where the word must end is the caller's to check. Inline: the
// readers take millions of numbers a file.
inline const char *zu_converter3d_plaindecimal(const char *p, const char *limit, float *value)
{
    const zu_tconverter3dfractions &fraction = zu_converter3d_fractions;
    bool negative = p < limit && *p == '-';
    if (negative) p++;
    const char *start = p;
    // Up to seven digits every step of the float reading holds a whole
    // number below 2^24 exactly: summed as an integer, the same value.
    const char *seven = limit - p > 7 ? p + 7 : limit;
    uint32_t whole = 0;
    for (; p < seven && (unsigned)(*p - '0') < 10; p++)
        whole = whole * 10 + (uint32_t)(*p - '0');
    float v = (float)whole;
    for (; p < limit && (unsigned)(*p - '0') < 10; p++)
        v = v * 10.0f + (float)(*p - '0');
    if (p == start) return nullptr;
    if (p < limit && *p == '.') {
        p++;
        // The writer's five decimals: the same additions, in the same order,
        // without a test between them.
        if (limit - p > 5 && (unsigned)(p[0] - '0') < 10 && (unsigned)(p[1] - '0') < 10 &&
            (unsigned)(p[2] - '0') < 10 && (unsigned)(p[3] - '0') < 10 && (unsigned)(p[4] - '0') < 10 &&
            (unsigned)(p[5] - '0') >= 10) {
            v = v + fraction.at[1][p[0] - '0'];
            v = v + fraction.at[2][p[1] - '0'];
            v = v + fraction.at[3][p[2] - '0'];
            v = v + fraction.at[4][p[3] - '0'];
            v = v + fraction.at[5][p[4] - '0'];
            p += 5;
        } else {
            for (int k = 1; p < limit && (unsigned)(*p - '0') < 10; k++, p++) {
                if (k > 6) return nullptr;
                v = v + fraction.at[k][*p - '0'];
            }
        }
    }
    *value = negative ? -v : v;
    return p;
}
int zu_converter3d_wordtoint(const char *word, int n);
// The writers' number text (level text, tlx and OBJ exports): the shortest
// text, one decimal at least, that the number readers read back to the
// same float. A float no text reaches (the readers take six decimals) gets
// the one read nearest; infinities and NaN are written as
// zu_str_floattodec writes them.
void zu_converter3d_floattoword(char *dst, float value);

// The writers' save: the whole text through a safe save, 0 when it is in
// place; -1 leaves the old file and prints a red console line.
int zu_converter3d_savetext(const char *filename, const char *text, int size);
