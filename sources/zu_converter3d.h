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
int zu_converter3d_wordtoint(const char *word, int n);

// The writers' save: the whole text through a safe save, 0 when it is in
// place; -1 leaves the old file and prints a red console line.
int zu_converter3d_savetext(const char *filename, const char *text, int size);
