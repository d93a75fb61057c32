// Velkoran Zu option fields: a named, ordered list of typed keys. Each key
// holds a name, a value kept as text, a control text saying which values it
// takes (int1limit(0,5), list(a,b), ...), an id, a colour word and an
// optional nested field. Every change of a value or a control brings the
// value into the form its control asks for. A field may also own a text
// document and a graph.
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_tfield;
struct zu_twbtexteditor;
struct zu_tgrapheditor;

#define ZU_FIELD_NAMESIZE 64
#define ZU_FIELD_VALUESIZE 128
#define ZU_FIELD_CONTROLSIZE 64

struct tfieldkey {
    char name[ZU_FIELD_NAMESIZE];
    char value[ZU_FIELD_VALUESIZE];
    char control[ZU_FIELD_CONTROLSIZE];
    int32_t id;
    uint32_t color; // four components, the first in the highest byte
    zu_p32<zu_tfield> field;
};
static_assert(sizeof(tfieldkey) == 268, "key is three text slots and three words");

struct zu_tfield {
    uint32_t parentclass;       // owning script object
    uint32_t deleteparentclass; // zu_tdeleteparentclass
    tstr name;
    int32_t nbkey;
    zu_p32<tfieldkey> key;
    zu_p32<zu_twbtexteditor> texteditor;
    zu_p32<zu_tgrapheditor> grapheditor;
};
static_assert(sizeof(zu_tfield) == 536, "field record is a name and seven words");

int zu_field_ginstall(zu_twex *wexclass);

// A field's text document is the toolkit's and its graph the graph
// editor's: the field frees and copies them through these, handed over by
// the field's stored form (zu_field_file.cpp) before it attaches one.
struct zu_tfielddocuments {
    void (*freetext)(zu_twbtexteditor *document);
    zu_twbtexteditor *(*copytext)(zu_twbtexteditor *document);
    void (*freegraph)(zu_tgrapheditor *graph);
    zu_tgrapheditor *(*copygraph)(zu_tgrapheditor *graph);
};
void zu_field_setdocuments(const zu_tfielddocuments *functions);

// Record.
zu_tfield *zu_field_new(void);
void zu_field_free(zu_tfield *field);
void zu_field_deleteall(zu_tfield *field);
zu_tfield *zu_field_copy(zu_tfield *field);
char *zu_field_getname(zu_tfield *field);
void zu_field_setname(zu_tfield *field, const char *name);
void *zu_field_getparentclass(zu_tfield *field);
void zu_field_setparentclass(zu_tfield *field, void *parentclass, zu_tdeleteparentclass deleteparentclass);
int zu_field_getnbkey(zu_tfield *field);

// Keys by index.
char *zu_field_getindexedkeyname(zu_tfield *field, int index);
char *zu_field_getindexedkeyvalue(zu_tfield *field, int index);
char *zu_field_getindexedkeycontrol(zu_tfield *field, int index);
void zu_field_setindexedkeyname(zu_tfield *field, int index, const char *name);
void zu_field_setindexedkeyvalue(zu_tfield *field, int index, const char *value);
void zu_field_setindexedkeycontrol(zu_tfield *field, int index, const char *control);
void zu_field_setindexedkeyint(zu_tfield *field, int index, int value);
void zu_field_setindexedkeyfloat(zu_tfield *field, int index, float value);
int zu_field_getindexedkeyint(zu_tfield *field, int index, int component);
float zu_field_getindexedkeyfloat(zu_tfield *field, int index, int component);
int zu_field_getindexedkeyid(zu_tfield *field, int index);
void zu_field_setindexedkeyid(zu_tfield *field, int index, int id);
zu_tfield *zu_field_getindexedkeyfield(zu_tfield *field, int index);
void zu_field_setindexedkeyfield(zu_tfield *field, int index, zu_tfield *subfield);
void zu_field_getindexedkeycolor(zu_tfield *field, int index, int32_t *c0, int32_t *c1, int32_t *c2, int32_t *c3);
void zu_field_setindexedkeycolor(zu_tfield *field, int index, int c0, int c1, int c2, int c3);
void zu_field_moveindexedkeyup(zu_tfield *field, int index);
void zu_field_moveindexedkeydown(zu_tfield *field, int index);
void zu_field_moveindexedkeytopos(zu_tfield *field, int from, int to);
void zu_field_deletekey(zu_tfield *field, int index);
int zu_field_insertkey(zu_tfield *field, const char *name, const char *value, const char *control);
int zu_field_insertindexedkey(zu_tfield *field, int index, const char *name, const char *value, const char *control);
void zu_field_renamekey(zu_tfield *field, int index, const char *name, const char *value, const char *control);
int zu_field_getkeyindex(zu_tfield *field, const char *name);

// Keys by name: the first key of that name; a missing one is never made.
void zu_field_setnamedkeyname(zu_tfield *field, const char *name, const char *newname);
char *zu_field_getnamedkeyvalue(zu_tfield *field, const char *name);
char *zu_field_getnamedkeycontrol(zu_tfield *field, const char *name);
void zu_field_setnamedkeyvalue(zu_tfield *field, const char *name, const char *value);
void zu_field_setnamedkeycontrol(zu_tfield *field, const char *name, const char *control);
void zu_field_setnamedkeyint(zu_tfield *field, const char *name, int value);
void zu_field_setnamedkeyfloat(zu_tfield *field, const char *name, float value);
int zu_field_getnamedkeyint(zu_tfield *field, const char *name, int component);
float zu_field_getnamedkeyfloat(zu_tfield *field, const char *name, int component);
int zu_field_getnamedkeyid(zu_tfield *field, const char *name);
void zu_field_setnamedkeyid(zu_tfield *field, const char *name, int id);
void zu_field_getnamedkeycolor(zu_tfield *field, const char *name, int32_t *c0, int32_t *c1, int32_t *c2, int32_t *c3);
void zu_field_setnamedkeycolor(zu_tfield *field, const char *name, int c0, int c1, int c2, int c3);
zu_tfield *zu_field_getnamedkeyfield(zu_tfield *field, const char *name);
void zu_field_setnamedkeyfield(zu_tfield *field, const char *name, zu_tfield *subfield);
void zu_field_movenamedkeyup(zu_tfield *field, const char *name);
void zu_field_movenamedkeydown(zu_tfield *field, const char *name);
void zu_field_movenamedkeytopos(zu_tfield *field, const char *name, int to);

// Attached documents, owned by the field.
zu_twbtexteditor *zu_field_gettexteditor(zu_tfield *field);
void zu_field_settexteditor(zu_tfield *field, zu_twbtexteditor *document);
zu_tgrapheditor *zu_field_getgrapheditor(zu_tfield *field);
void zu_field_setgrapheditor(zu_tfield *field, zu_tgrapheditor *graph);

// Normalisation and the text form.
void zu_field_controlkey(zu_tfield *field, int index);
void zu_field_controlallkey(zu_tfield *field);
// FIEL chunks (the older tag KINF is read too) and files holding one.
int zu_field_savechunck(zu_tfield *field, int file);
zu_tfield *zu_field_loadchunck(int file, int limit, int offset);
void zu_field_save(zu_tfield *field, const char *filename);
zu_tfield *zu_field_load(const char *filename);
zu_twbtexteditor *zu_field_exporttotexteditor(zu_tfield *field);
void zu_field_importfromtexteditor(zu_tfield *field, zu_twbtexteditor *document);
