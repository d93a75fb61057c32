// Velkoran Zu graphs: the GRPH chunk, "grp" files and the editor's file
// commands with the remembered file name.
#include "zu_grapheditor.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_crunch.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"
#include "zu_xarray.h"

#include <cstring>

namespace {

// Files up to this version store names and types as raw 512-byte slots;
// event names were packed from the start.
constexpr int RAWSTRINGVERSION = 6226;
constexpr int REPORTCOLOR = 0x8000;

// Writer ------------------------------------------------------------------------

void writeint(int file, const char *tag, int32_t value) { zu_filechunck_writeints(file, tag, &value, 1); }

// Gives each text a chunk of its own in packed form, the form that the packed branch of
// treader::text() reads back.
void writetext(int file, const char *tag, const char *text)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_writepackedstring(file, text);
    zu_filechunck_close(file);
}

// Reader ------------------------------------------------------------------------

// Data bytes of the innermost open chunk that lie inside the file.
int datasize(int file, int limit)
{
    // The 8 skips the chunk's header. A chunk from 100 to 200 in a file limited to 150 gives 150 -
    // 108 = 42 bytes, and a limit that falls inside the header gives 0 rather than a negative
    // size.
    int start = zu_filechunck_getcurrentstart(file) + 8, end = zu_filechunck_getcurrentend(file);
    if (end > limit) end = limit;
    return end > start ? end - start : 0;
}

// State of one load, handed by reference through all the section readers. version must be set from
// VERS before any text but an event name is read, since it picks the text format. damaged is set
// by count() and never cleared, so one bad list condemns the whole graph.
struct treader {
    int file;
    int limit;
    int version;
    bool damaged = false;

    // Opens tag searched from *position; on success *position moves past it
    // when the chunk is closed with close().
    bool open(const char *tag, int position) { return zu_filechunck_openread(file, limit, tag, position) >= 0; }

    // Reads up to n values. A missing chunk changes neither values nor *position, so callers put
    // their defaults into values beforehand.
    void ints(const char *tag, int *position, int32_t *values, int n)
    {
        if (!open(tag, *position)) return;
        // A short chunk leaves the values it lacks as they were.
        int have = datasize(file, limit) / 4;
        for (int i = 0; i < n && i < have; i++) {
            int v = 0;
            zu_filechunck_readint32(file, &v);
            values[i] = v;
        }
        *position = zu_filechunck_close(file);
    }

    // destination must have room for ZU_STRSIZE bytes. Without the chunk it keeps what it held,
    // which is an empty text in the records that the list readers have cleared.
    void text(const char *tag, int *position, char *destination, bool packed)
    {
        if (!open(tag, *position)) return;
        if (packed) {
            zu_filechunck_readpackedstring(file, destination);
        } else {
            // A raw slot may be shorter than the buffer or cut off by the end of the file, so the
            // read is limited to the smaller of the two sizes.
            int n = datasize(file, limit);
            zu_filechunck_read(file, destination, n < ZU_STRSIZE ? n : ZU_STRSIZE);
        }
        // Raw bytes need not contain a terminator, so the last byte is forced to zero. A raw text
        // that fills the slot loses its final character.
        destination[ZU_STRSIZE - 1] = 0;
        *position = zu_filechunck_close(file);
    }

    // Version 6226 still has raw slots, 6227 is the first that counts as packed.
    bool packednames() const { return version > RAWSTRINGVERSION; }

    // The chunk is opened only to learn that it is there and where it ends. It is closed again
    // before zu_field_loadchunck() gets the same search position, and *position then moves on
    // whatever that loader returned.
    void field(int *position, zu_p32<zu_tfield> *destination)
    {
        if (!open("FIEL", *position)) return;
        int after = zu_filechunck_close(file);
        zu_p32set(*destination, zu_field_loadchunck(file, limit, *position));
        *position = after;
    }

    // The count at the start of a list chunk, checked against the bytes
    // that follow it: every record takes at least one 8-byte chunk.
    int count(const char *tag)
    {
        // The count is the first value of the list's data, so this has to run straight after
        // open(), before anything else is read from the chunk.
        int n = 0;
        zu_filechunck_readint32(file, &n);
        // The 4 bytes of the count itself are taken off first. With 28 data bytes at most (28 - 4)
        // / 8 = 3 records are accepted. This bound is checked before any list is allocated, so a
        // wild count can't ask for a huge block.
        int most = (datasize(file, limit) - 4) / 8;
        if (n < 0 || n > most) {
            tstr line = "zu_grapheditor_loadchunck() error: [";
            zu_str_append(line, tag);
            zu_str_append(line, "] bad count!");
            zu_winbox_printcolorconsol(line, REPORTCOLOR);
            damaged = true;
            return 0;
        }
        return n;
    }
};

// No REFR chunk means an empty list, not a failed load. After a bad count n is 0, so nothing is
// allocated or read, yet the chunk is still closed to keep opens and closes paired.
void readrefs(treader &r, zu_tgrapheditor *graph)
{
    if (!r.open("REFR", 0)) return;
    int n = r.count("REFR");
    if (n > 0) {
        void *p = nullptr;
        zu_array_insertblockdebug(&graph->nbref, &p, (int)sizeof(zu_tgrapheditorref), 0, n, __FILE__, __LINE__);
        // Cleared because a record may lack some of its chunks, and the treader calls leave the
        // matching members untouched.
        memset(p, 0, (size_t)n * sizeof(zu_tgrapheditorref));
        zu_p32set(graph->ref, static_cast<zu_tgrapheditorref *>(p));
    }
    // Positions count from the start of the list's data, so 4 is the first byte after the count.
    int position = 4;
    for (int i = 0; i < n; i++) {
        zu_tgrapheditorref *ref = &graph->ref[i];
        r.text("TYPE", &position, ref->type, r.packednames());
        r.ints("COLO", &position, ref->color, 4);
        r.ints("BITM", &position, &ref->bitmap, 1);
        r.field(&position, &ref->field);
    }
    zu_filechunck_close(r.file);
}

// Reads the links nested in one node record. *position moves past the whole LINK chunk, also when
// its count was bad; the caller's loop then stops on r.damaged.
void readlinks(treader &r, zu_tgrapheditornode *node, int *position)
{
    if (!r.open("LINK", *position)) return;
    int n = r.count("LINK");
    if (n > 0) {
        void *p = nullptr;
        zu_array_insertblockdebug(&node->nblink, &p, (int)sizeof(zu_tgrapheditorlink), 0, n, __FILE__, __LINE__);
        memset(p, 0, (size_t)n * sizeof(zu_tgrapheditorlink));
        zu_p32set(node->link, static_cast<zu_tgrapheditorlink *>(p));
    }
    int at = 4;
    // The targets are taken as they come. They may name nodes that are not read yet, so they are
    // checked in repair() once the list is complete.
    for (int i = 0; i < n && !r.damaged; i++) {
        zu_tgrapheditorlink *link = &node->link[i];
        r.text("NAME", &at, link->name, r.packednames());
        r.text("TYPE", &at, link->type, r.packednames());
        r.ints("COLO", &at, link->color, 4);
        r.field(&at, &link->field);
        r.ints("TARG", &at, &link->target, 1);
    }
    *position = zu_filechunck_close(r.file);
}

void readnodes(treader &r, zu_tgrapheditor *graph)
{
    if (!r.open("NODE", 0)) return;
    int n = r.count("NODE");
    if (n > 0) {
        void *p = nullptr;
        zu_array_insertblockdebug(&graph->nbnode, &p, (int)sizeof(zu_tgrapheditornode), 0, n, __FILE__, __LINE__);
        // The clearing also gives each node the empty link list that readlinks() inserts into.
        memset(p, 0, (size_t)n * sizeof(zu_tgrapheditornode));
        zu_p32set(graph->node, static_cast<zu_tgrapheditornode *>(p));
    }
    int position = 4;
    // A bad link count inside any node ends the loop early. The nodes read so far stay in the
    // graph and are freed with it by zu_grapheditor_loadchunck().
    for (int i = 0; i < n && !r.damaged; i++) {
        zu_tgrapheditornode *node = &graph->node[i];
        r.text("NAME", &position, node->name, r.packednames());
        r.text("TYPE", &position, node->type, r.packednames());
        int32_t pos[2] = {0, 0};
        r.ints("POSI", &position, pos, 2);
        node->posx = pos[0];
        node->posy = pos[1];
        r.ints("COLO", &position, node->color, 4);
        r.ints("BITM", &position, &node->bitmap, 1);
        r.field(&position, &node->field);
        readlinks(r, node, &position);
    }
    zu_filechunck_close(r.file);
}

// The count only limits the number of tries here. The list grows by one cell for each picture that
// was really decoded, so nbbitmap can end up lower than the stored count.
void readpictures(treader &r, zu_tgrapheditor *graph)
{
    if (!r.open("BITM", 0)) return;
    int n = r.count("BITM");
    int position = 4;
    // Slots the section does not fill are not kept: the list holds the
    // pictures read, and indices past them are dropped below.
    for (int i = 0; i < n; i++) {
        if (!r.open("VKPF", position)) break;
        // As with fields, the chunk is closed before the loader gets its position. after is kept
        // so that a picture that can't be decoded is stepped over.
        int after = zu_filechunck_close(r.file);
        zu_tbitmap *bitmap = zu_bitmap_loadchunck(r.file, r.limit, position);
        position = after;
        if (bitmap == nullptr) continue;
        zu_bitmap_crunch(bitmap, 0);
        // The insert takes the list pointer by address and may hand back another block, so p is
        // written back to graph->bitmap.
        void *p = graph->bitmap.get();
        auto *cell = static_cast<zu_p32<zu_tbitmap> *>(zu_array_insertcelldebug(
            &graph->nbbitmap, &p, (int)sizeof(zu_p32<zu_tbitmap>), graph->nbbitmap, __FILE__, __LINE__));
        zu_p32set(graph->bitmap, static_cast<zu_p32<zu_tbitmap> *>(p));
        zu_p32set(*cell, bitmap);
    }
    zu_filechunck_close(r.file);
}

void readevents(treader &r, zu_tgrapheditor *graph)
{
    if (!r.open("EVEN", 0)) return;
    int n = r.count("EVEN");
    zu_txarray *list = graph->event.get();
    if (n > 0) {
        // Events live in a zu_xarray and are reached cell by cell through zu_xarray_getcell(),
        // which is why they are cleared one at a time and not as one block.
        zu_xarray_insertblock(list, 0, n);
        for (int i = 0; i < n; i++)
            memset(zu_xarray_getcell(list, i, 0), 0, sizeof(zu_tgrapheditorevent));
    }
    int position = 4;
    for (int i = 0; i < n; i++) {
        auto *event = static_cast<zu_tgrapheditorevent *>(zu_xarray_getcell(list, i, 0));
        r.text("NAME", &position, event->name, true);
        int32_t rect[4] = {0, 0, 0, 0};
        r.ints("PSIZ", &position, rect, 4);
        event->posx = rect[0];
        event->posy = rect[1];
        event->sizex = rect[2];
        event->sizey = rect[3];
        // SHAD carries the four colour values followed by the picture index, in the order that the
        // save writes them.
        int32_t shade[5] = {0, 0, 0, 0, 0};
        r.ints("SHAD", &position, shade, 5);
        memcpy(event->color, shade, sizeof(event->color));
        event->bitmap = shade[4];
        r.field(&position, &event->field);
    }
    zu_filechunck_close(r.file);
}

// Picture indices that name no picture become "none", and links to no node
// go: the display and the searches may then trust every index.
void repair(zu_tgrapheditor *graph)
{
    // Valid values run from -1, meaning none, to nbbitmap - 1. With 3 pictures, -1 to 2 stay,
    // while 3 and -2 become -1. The pictures must therefore be loaded before this runs.
    auto picture = [graph](int32_t &index) {
        if (index < -1 || index >= graph->nbbitmap) index = -1;
    };
    picture(graph->backgroundbitmap);
    for (int i = 0; i < graph->nbref; i++)
        picture(graph->ref[i].bitmap);
    for (int i = 0; i < graph->nbnode; i++) {
        zu_tgrapheditornode *node = &graph->node[i];
        picture(node->bitmap);
        // l stays put after a deletion, because the next link then sits at the same index and has
        // to be checked too.
        for (int l = 0; l < node->nblink;) {
            if (zu_grapheditor_validtarget(graph, node->link[l].target))
                l++;
            else
                zu_grapheditor_nodedeletelink(node, l);
        }
    }
    for (int i = 0; i < zu_grapheditor_getnbevent(graph); i++)
        picture(zu_grapheditor_getindexedevent(graph, i)->bitmap);
}

// what is appended directly to the file name, so it must bring its own leading space.
void report(const char *operation, const char *filename, const char *what)
{
    tstr line = "";
    zu_str_append(line, operation);
    zu_str_append(line, " error: ");
    zu_str_append(line, filename);
    zu_str_append(line, what);
    zu_winbox_printcolorconsol(line, REPORTCOLOR);
}

// A save that failed is said twice: on the console and to the user.
void savefailed(const char *filename)
{
    tstr text = "Graph not saved: ";
    zu_str_append(text, filename);
    zu_winbox_request(text, -1, -1);
}

} // namespace

// The chunk order inside each record is part of the format: the reader looks for each tag from
// where the previous chunk ended. Keep it in step with readrefs(), readnodes(), readlinks() and
// readevents(). A null graph gives an empty GRPH chunk, which the loader turns into a null result
// because it has no VERS.
int zu_grapheditor_savechunck(zu_tgrapheditor *graph, int file)
{
    zu_filechunck_openwrite(file, "GRPH");
    if (graph == nullptr) return zu_filechunck_close(file);
    // Every name is packed on its own: the packer's tables stay for the save.
    zu_crunch_holdtables();
    // Names are always written packed, so this version has to be above RAWSTRINGVERSION for the
    // loader to choose the same format.
    writeint(file, "VERS", zu_velkoran_getversion());
    writetext(file, "NAME", graph->name);
    writeint(file, "FLAG", graph->flags);
    int32_t back[5] = {graph->backgroundcolor[0], graph->backgroundcolor[1], graph->backgroundcolor[2],
                       graph->backgroundcolor[3], graph->backgroundbitmap};
    zu_filechunck_writeints(file, "BACK", back, 5);

    zu_filechunck_openwrite(file, "REFR");
    zu_filechunck_writeint32(file, graph->nbref);
    // Record order: TYPE, COLO, BITM, then the field.
    for (int i = 0; i < graph->nbref; i++) {
        const zu_tgrapheditorref *ref = &graph->ref[i];
        writetext(file, "TYPE", ref->type);
        zu_filechunck_writeints(file, "COLO", ref->color, 4);
        writeint(file, "BITM", ref->bitmap);
        zu_field_savechunck(ref->field.get(), file);
    }
    zu_filechunck_close(file);

    zu_filechunck_openwrite(file, "NODE");
    zu_filechunck_writeint32(file, graph->nbnode);
    for (int i = 0; i < graph->nbnode; i++) {
        const zu_tgrapheditornode *node = &graph->node[i];
        writetext(file, "NAME", node->name);
        writetext(file, "TYPE", node->type);
        int32_t pos[2] = {node->posx, node->posy};
        zu_filechunck_writeints(file, "POSI", pos, 2);
        zu_filechunck_writeints(file, "COLO", node->color, 4);
        writeint(file, "BITM", node->bitmap);
        zu_field_savechunck(node->field.get(), file);
        // The links are nested in the node's record and come last, each list with its own count in
        // front.
        zu_filechunck_openwrite(file, "LINK");
        zu_filechunck_writeint32(file, node->nblink);
        for (int l = 0; l < node->nblink; l++) {
            const zu_tgrapheditorlink *link = &node->link[l];
            writetext(file, "NAME", link->name);
            writetext(file, "TYPE", link->type);
            zu_filechunck_writeints(file, "COLO", link->color, 4);
            zu_field_savechunck(link->field.get(), file);
            writeint(file, "TARG", link->target);
        }
        zu_filechunck_close(file);
    }
    zu_filechunck_close(file);

    // At this level BITM is the list of pictures. Inside the REFR and NODE records the same tag
    // holds a single index into that list.
    zu_filechunck_openwrite(file, "BITM");
    zu_filechunck_writeint32(file, graph->nbbitmap);
    for (int i = 0; i < graph->nbbitmap; i++) {
        zu_tbitmap *bitmap = graph->bitmap[i].get();
        // This works on the graph's own bitmap, not on a copy, so saving can change how the
        // pictures are held in memory.
        zu_bitmap_crunch(bitmap, zu_sys_getpack());
        zu_bitmap_savechunck(bitmap, file);
    }
    zu_filechunck_close(file);

    zu_filechunck_openwrite(file, "EVEN");
    zu_filechunck_writeint32(file, zu_grapheditor_getnbevent(graph));
    for (int i = 0; i < zu_grapheditor_getnbevent(graph); i++) {
        const zu_tgrapheditorevent *event = zu_grapheditor_getindexedevent(graph, i);
        writetext(file, "NAME", event->name);
        int32_t rect[4] = {event->posx, event->posy, event->sizex, event->sizey};
        zu_filechunck_writeints(file, "PSIZ", rect, 4);
        int32_t shade[5] = {event->color[0], event->color[1], event->color[2], event->color[3], event->bitmap};
        zu_filechunck_writeints(file, "SHAD", shade, 5);
        zu_field_savechunck(event->field.get(), file);
    }
    zu_filechunck_close(file);
    // Pairs with zu_crunch_holdtables() above. A new early return between the two would leave the
    // tables held.
    zu_crunch_releasetables();
    return zu_filechunck_close(file);
}

// Returns a new graph that the caller has to free, or null when GRPH or VERS is missing or a list
// count is bad. Other missing sections just leave their part of the graph empty or at its default.
zu_tgrapheditor *zu_grapheditor_loadchunck(int file, int limit, int offset)
{
    if (zu_filechunck_openread(file, limit, "GRPH", offset) < 0) {
        zu_winbox_printcolorconsol("zu_grapheditor_loadchunck() error: [GRPH] not found!", REPORTCOLOR);
        return nullptr;
    }
    treader r{file, limit, 0};
    // The version is read first because the format of the texts depends on it. No graph is
    // allocated yet, so a failure here only has to close GRPH.
    if (!r.open("VERS", 0)) {
        zu_filechunck_close(file);
        return nullptr;
    }
    zu_filechunck_readint32(file, &r.version);
    zu_filechunck_close(file);

    zu_tgrapheditor *graph = zu_grapheditor_allocate();
    // Without BACK the background names no picture.
    graph->backgroundbitmap = -1;
    // The sections directly inside GRPH are each searched from 0, so a missing one doesn't disturb
    // the search for the next.
    int position = 0;
    r.text("NAME", &position, graph->name, r.packednames());
    position = 0;
    r.ints("FLAG", &position, &graph->flags, 1);
    // A BACK chunk with only the four colours, 16 bytes, leaves back[4] at -1, so the graph has no
    // background picture.
    int32_t back[5] = {0, 0, 0, 0, -1};
    position = 0;
    r.ints("BACK", &position, back, 5);
    memcpy(graph->backgroundcolor, back, sizeof(graph->backgroundcolor));
    graph->backgroundbitmap = back[4];
    // Each reader closes the chunks it opened even when it finds damage, so the close after these
    // calls always belongs to GRPH.
    if (!r.damaged) readrefs(r, graph);
    if (!r.damaged) readnodes(r, graph);
    if (!r.damaged) readpictures(r, graph);
    if (!r.damaged) readevents(r, graph);
    zu_filechunck_close(file);
    if (r.damaged) {
        zu_grapheditor_free(graph);
        return nullptr;
    }
    // Runs last, since it needs the final numbers of pictures and nodes.
    repair(graph);
    return graph;
}

zu_tgrapheditor *zu_grapheditor_load(const char *filename)
{
    return zu_file_loadwhole(filename, zu_grapheditor_loadchunck);
}

// Returns 0 only if the file could be opened and zu_file_safeclose() reported success, otherwise
// -1 after a console line. Telling the user is left to the editor commands.
int zu_grapheditor_save(zu_tgrapheditor *graph, const char *filename)
{
    int file = zu_file_safeopen(filename);
    if (file >= 0) {
        zu_grapheditor_savechunck(graph, file);
        if (zu_file_safeclose(file, 1) == 0) return 0;
    }
    report("zu_grapheditor_save()", filename, " not written, the old file is kept!");
    return -1;
}

// A cancelled dialog leaves name empty and gives null, as does a failed load. The caller owns the
// returned graph; a graph already in the editor is not touched here.
zu_tgrapheditor *zu_grapheditor_editorload(void)
{
    tstr name = "";
    zu_winbox_fileselect("Load graph", "grp", name, -1, -1);
    if (name[0] == 0) return nullptr;
    zu_tgrapheditor *graph = zu_grapheditor_load(name);
    // A file that gives no graph is not the one the editor works on.
    if (graph != nullptr) zu_str_copy(ptr_tglobalgrapheditor.filename, name);
    return graph;
}

void zu_grapheditor_editorsaveas(zu_tgrapheditor *graph)
{
    if (graph == nullptr) return;
    tstr name = "";
    zu_winbox_fileselect("Save graph", "grp", name, -1, -1);
    if (name[0] == 0) return;
    if (zu_grapheditor_save(graph, name) != 0) {
        savefailed(name);
        return;
    }
    // The name is remembered only after a successful save, so a failed one leaves the editor on
    // its former file.
    zu_str_copy(ptr_tglobalgrapheditor.filename, name);
}

void zu_grapheditor_editorsave(zu_tgrapheditor *graph)
{
    if (graph == nullptr) return;
    const char *name = ptr_tglobalgrapheditor.filename;
    // With no remembered name, or a file whose size is reported as 0, the user is asked for a name
    // instead.
    if (name[0] == 0 || zu_file_getsize(name) == 0) {
        zu_grapheditor_editorsaveas(graph);
        return;
    }
    // The backup has to come before the save, while the file still holds the previous graph.
    zu_file_backup(name);
    if (zu_grapheditor_save(graph, name) != 0) savefailed(name);
}
