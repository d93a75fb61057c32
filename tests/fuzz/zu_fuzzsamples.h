// Small objects made with the engine's own operations, and their chunks as
// the engine writes them: the seeds of several targets start from these.
#pragma once

#include "zu_fuzz.h"

#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_filechunck.h"
#include "zu_grapheditor.h"
#include "zu_mem.h"
#include "zu_stringarray.h"
#include "zu_winbox.h"

#include <string>

// Texts equal ignoring case share their stored text; user values and ids
// as a pack's name table keeps them.
inline zu_tstringarray *zu_fuzz_sampletable(void)
{
    zu_tstringarray *t = zu_stringarray_new();
    const char *texts[] = {"Main", "main", "init.wxc", "MAIN", "data/level1.bse", "skin/logo.vkp", ""};
    int at = 28;
    // An entry's id is the previous id plus the previous user value, so the ids run on without
    // gaps. With indexes 0, 1, 2 the values are 10, 11, 12 and the ids 28, 38, 49.
    for (const char *text : texts) {
        int i = zu_stringarray_insertstring(t, text);
        zu_stringarray_setuservalue(t, i, 10 + i);
        zu_stringarray_setuserid(t, i, at);
        at += 10 + i;
    }
    return t;
}

// The bytes are captured by giving the table's own saver the open handle; the table is not freed
// here.
inline zu_fuzz_bytes zu_fuzz_tablechunk(zu_tstringarray *t)
{
    return zu_testchunk::written([&](int h) { zu_stringarray_savechunck(t, h); });
}

// Lines with colours and without, packed at the given level (0 plain).
inline zu_twbtexteditor *zu_fuzz_sampledocument(int pack)
{
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    zu_winbox_texteditorsetname(d, "notes.etx");
    zu_winbox_texteditorinsertline(d, "rem the demo's notes", 0xF800, -1, -1);
    zu_winbox_texteditorinsertline(d, "", -1, -1, -1);
    zu_winbox_texteditorinsertline(d, "frame = frame + 1 ' and a \"quote\"", -1, -1, -1);
    // 300 characters need a length of more than one byte. The std::string is a temporary that ends
    // with this statement, so its pointer is good for this call alone.
    zu_winbox_texteditorinsertline(d, std::string(300, 'x').c_str(), 0x07E0, -1, -1);
    // Packing comes after the last insert, so that it meets the whole document.
    zu_winbox_texteditorcrunch(d, pack);
    return d;
}

inline zu_fuzz_bytes zu_fuzz_documentchunk(zu_twbtexteditor *d)
{
    return zu_testchunk::written([&](int h) { zu_winbox_texteditorsavechunck(d, h); });
}

// A graph with every kind of record: references, nodes with links, two
// pictures (one the background), events, and fields on each; one field
// left null.
inline zu_tgrapheditor *zu_fuzz_samplegraph(void)
{
    zu_tgrapheditor *g = zu_grapheditor_new();
    zu_grapheditor_setname(g, "quest map");
    zu_grapheditor_setbackgroundcolor(g, 255, 30, 60, 90);
    // Pictures go in first, because the background, the reference, the nodes and the events name
    // them by index.
    for (int i = 0; i < 2; i++) {
        zu_tbitmap *b = zu_bitmap_create(i == 0 ? "door" : "ground", 8 + 8 * i, 8, 16);
        // Bytes step by 7 and wrap at 256, so neighbours differ: picture 0 runs 0, 7, 14 up to
        // 252, then 3. Picture 1 is the same run plus one.
        for (int p = 0; p < b->size; p++)
            b->picture[p] = (uint8_t)(p * 7 + i);
        zu_grapheditor_insertbitmap(g, b);
    }
    zu_grapheditor_setbackgroundbitmap(g, 1);
    zu_grapheditor_insertref(g);
    zu_tgrapheditorref *r = zu_grapheditor_getindexedref(g, 0);
    zu_grapheditor_refsettype(r, "room");
    zu_grapheditor_refsetcolor(r, 255, 200, 100, 50);
    zu_grapheditor_refsetbitmap(g, r, 0);
    zu_field_insertkey(zu_grapheditor_refgetfield(r), "size", "4", "int1limit(0,9)");
    const char *names[] = {"hall", "cellar", "tower"};
    // Each node is fetched by index i right after its insert, which relies on new nodes landing at
    // the end. The type "room" has a reference of that name and "spire" has none. The positions
    // come out as 0,200 then 40,136 then 80,72.
    for (int i = 0; i < 3; i++) {
        zu_grapheditor_insertnode(g);
        zu_tgrapheditornode *n = zu_grapheditor_getindexednode(g, i);
        zu_grapheditor_nodesetname(n, names[i]);
        zu_grapheditor_nodesettype(n, i == 2 ? "spire" : "room");
        zu_grapheditor_nodesetpos(n, 40 * i, 200 - 64 * i);
        zu_grapheditor_nodesetcolor(n, 255, 10 * i, 20, 30);
        zu_field_insertkey(zu_grapheditor_nodegetfield(n), "lit", "1", "bool");
    }
    zu_grapheditor_nodesetbitmap(g, zu_grapheditor_getindexednode(g, 2), 1);
    // Links name their target by index, so they wait until the three nodes exist. Hall leads to
    // cellar and tower, and tower leads back to hall, which makes a cycle.
    zu_grapheditor_nodeinsertlink(g, zu_grapheditor_getindexednode(g, 0), 1);
    zu_grapheditor_nodeinsertlink(g, zu_grapheditor_getindexednode(g, 0), 2);
    zu_grapheditor_nodeinsertlink(g, zu_grapheditor_getindexednode(g, 2), 0);
    zu_tgrapheditorlink *l = zu_grapheditor_nodegetindexedlink(zu_grapheditor_getindexednode(g, 0), 1);
    zu_grapheditor_linksetname(l, "stairs");
    zu_grapheditor_linksettype(l, "room");
    // The field is freed before the null goes in; the other way round the getter would no longer
    // give the pointer to free.
    zu_field_free(zu_grapheditor_linkgetfield(l));
    zu_grapheditor_linksetfield(l, nullptr);
    for (int i = 0; i < 2; i++) {
        zu_grapheditor_insertevent(g);
        zu_tgrapheditorevent *e = zu_grapheditor_getindexedevent(g, i);
        zu_grapheditor_eventsetname(e, i == 0 ? "trap" : "treasure");
        zu_grapheditor_eventsetpos(e, 300 + 20 * i, -16);
        zu_grapheditor_eventsetsize(e, 48, 24 + i);
        // The first event gets index -1, which is no picture, and the second gets picture 0.
        zu_grapheditor_eventsetbitmap(g, e, i - 1);
        zu_field_insertkey(zu_grapheditor_eventgetfield(e), "damage", "12", "int1");
    }
    zu_grapheditor_updatereference(g);
    return g;
}

// Keys of every kind of control, a sub-field, a text document and a graph.
inline zu_tfield *zu_fuzz_samplefield(void)
{
    zu_tfield *f = zu_field_new();
    zu_field_setname(f, "options");
    zu_field_insertkey(f, "render_mode", "zbuffer", "list(zbuffer,wireframe)");
    zu_field_insertkey(f, "velkoran_debug", "1", "int1limit(0,2)");
    zu_field_insertkey(f, "position", "1.5,2,3", "float3");
    // The 9 lies above the 5 in its type's limits. Likewise tint holds 300, more than a byte can,
    // and speed gives one number for an int4.
    zu_field_insertkey(f, "range", "3,9", "int2limit(0,5,0,5)");
    zu_field_insertkey(f, "scale", "0.5", "float1limit(0,1)");
    zu_field_insertkey(f, "tint", "300,20", "color");
    zu_field_insertkey(f, "ident", "31", "id");
    zu_field_insertkey(f, "enabled", "yes", "bool");
    zu_field_insertkey(f, "title", "Brimfold, \"the\" demo", "");
    zu_field_insertkey(f, "speed", "4", "int4");
    zu_field_setnamedkeyid(f, "tint", 7);
    zu_field_setnamedkeycolor(f, "tint", 255, 128, 0, 255);
    zu_tfield *sub = zu_field_new();
    zu_field_insertkey(sub, "inner", "42", "int1");
    zu_field_insertkey(sub, "label", "deep", "string");
    // The sub-field is attached to a key by name, so the insert of velkoran_debug has to come
    // first.
    zu_field_setnamedkeyfield(f, "velkoran_debug", sub);
    zu_field_settexteditor(f, zu_fuzz_sampledocument(0));
    zu_field_setgrapheditor(f, zu_fuzz_samplegraph());
    return f;
}

inline zu_fuzz_bytes zu_fuzz_fieldchunk(zu_tfield *f)
{
    return zu_testchunk::written([&](int h) { zu_field_savechunck(f, h); });
}
