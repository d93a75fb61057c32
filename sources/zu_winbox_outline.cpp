// Velkoran Zu window toolkit: the outline dialog over a tree list, shown in
// the text editor in select-only mode, and the outline of a script
// document that the editor's "Get tree" offers.
#include "zu_winbox.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_bitmap.h"
#include "zu_eventbox.h"
#include "zu_light.h"
#include "zu_material3d.h"
#include "zu_model.h"
#include "zu_obj3d.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_world3d.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The nearest earlier entry of smaller depth, -1 when there is none.
int parentof(const zu_twinboxtreeselect *tree, int i)
{
    // Entries are stored parent first, so walking backwards meets the parent before any other
    // shallower entry. With depths 0, 1, 2, 1 the last entry passes over the 2 and the equal 1 and
    // stops at entry 0.
    int depth = tree->ptrentry[i].depth;
    for (int j = i - 1; j >= 0; j--)
        if (tree->ptrentry[j].depth < depth) return j;
    return -1;
}

bool visible(const zu_twinboxtreeselect *tree, int i)
{
    // A top entry always shows. A deeper one needs its parent open and that parent visible in
    // turn, so one folded ancestor hides the whole branch; a deeper entry with no shallower one
    // before it never shows.
    if (tree->ptrentry[i].depth == 0) return true;
    int parent = parentof(tree, i);
    return parent >= 0 && tree->ptrentry[parent].expanded != 0 && visible(tree, parent);
}

bool haschildren(const zu_twinboxtreeselect *tree, int i)
{
    return i + 1 < tree->nbentry && tree->ptrentry[i + 1].depth > tree->ptrentry[i].depth;
}

// One line per visible entry: two blanks per depth, the fold mark, a blank
// and the text (cut to the line's 511 characters).
zu_twbtexteditor *outlinedocument(const zu_twinboxtreeselect *tree)
{
    // The document is built afresh and handed to the caller, who frees it. Hidden entries take no
    // line, so line numbers differ from entry numbers; entryatline() must walk and filter the same
    // way to undo this.
    zu_twbtexteditor *document = zu_winbox_texteditornew();
    int lines = 0;
    for (int i = 0; i < tree->nbentry; i++) {
        if (!visible(tree, i)) continue;
        const twinboxtreeselectentry &e = tree->ptrentry[i];
        tstr line = "";
        // The cap of 255 levels gives at most 510 characters of indent, which leaves room for the
        // fold mark in the 511.
        for (int d = 0; d < e.depth && d < 255; d++)
            zu_str_append(line, "  ");
        const char *mark = " ";
        if (i != tree->nbentry - 1 && haschildren(tree, i)) mark = e.expanded ? "-" : "+";
        zu_str_append(line, mark);
        zu_str_append(line, " ");
        zu_str_append(line, e.text);
        zu_winbox_texteditorinsertline(document, line, -1, -1, lines++);
    }
    return document;
}

// The entry shown on a line of the outline, -1 past the last one.
int entryatline(const zu_twinboxtreeselect *tree, int line)
{
    if (line < 0) return -1;
    int n = 0;
    for (int i = 0; i < tree->nbentry; i++) {
        if (!visible(tree, i)) continue;
        if (n++ == line) return i;
    }
    return -1;
}

// Unfolds a folded entry; folds an open one with all of its subtree.
void toggle(zu_twinboxtreeselect *tree, int i)
{
    twinboxtreeselectentry *e = tree->ptrentry;
    if (!e[i].expanded) {
        e[i].expanded = 1;
        return;
    }
    // Clearing the subtree too means that opening the entry again shows just its direct children,
    // however deep it was open before. The walk ends at the first entry no deeper than this one.
    e[i].expanded = 0;
    for (int j = i + 1; j < tree->nbentry && e[j].depth > e[i].depth; j++)
        e[j].expanded = 0;
}

// Up to 256 parameter names of a declaration: fields 4, 6, 8 and so on.
void declaration(char *text, const char *line)
{
    // Field 2 is the function's name. Fields 2, 4 and 6 holding area, w and h give area(w,h); with
    // no field 4 the result is area(). The first absent field ends the list.
    tstr field;
    zu_str_getfield(field, line, 2);
    zu_str_copy(text, field);
    zu_str_append(text, "(");
    for (int k = 0; k < 256; k++) {
        if (zu_str_getfield(field, line, 4 + 2 * k) < 0) break;
        if (k > 0) zu_str_append(text, ",");
        zu_str_append(text, field);
    }
    zu_str_append(text, ")");
}

bool keyword(const char *field, const char *const *words)
{
    for (; *words != nullptr; words++)
        if (zu_str_cmpcase(field, *words) == 0) return true;
    return false;
}

// A top entry with one child per name that names(i) gives for i below n.
template <typename F> void section(zu_twinboxtreeselect *tree, int &id, const char *title, int n, F names)
{
    // id is shared by reference through all sections and moves on with each entry added, so no two
    // entries get the same number and the children can name top as their parent. A null name still
    // becomes an entry, with empty text.
    int top = id++;
    zu_winbox_addtreeselect(tree, top, title, -1);
    for (int i = 0; i < n; i++) {
        const char *name = names(i);
        zu_winbox_addtreeselect(tree, id++, name == nullptr ? "" : name, top);
    }
}

// The edited level's names, in the order the text editor's users know.
void levelsections(zu_twinboxtreeselect *tree, zu_tbase *base, int &id)
{
    section(tree, id, "Base actor", zu_base_getnbactor(base),
            [&](int i) { return zu_actor_getname(zu_base_getindexedactor(base, i)); });
    int top = id++;
    zu_winbox_addtreeselect(tree, top, "Base model", -1);
    for (int i = 0; i < zu_base_getnbmodel(base); i++) {
        zu_tmodel *model = zu_base_getindexedmodel(base, i);
        zu_winbox_addtreeselect(tree, id++, zu_model_getname(model), top);
        int groups = id++;
        zu_winbox_addtreeselect(tree, groups, "Base groupanim", top);
        for (int g = 0; g < zu_model_getnbgroupanim(model); g++) {
            const char *name = zu_model_getgroupanimname(model, g);
            zu_winbox_addtreeselect(tree, id++, name == nullptr ? "" : name, groups);
        }
    }
    section(tree, id, "Base light", zu_base_getnblight(base),
            [&](int i) { return zu_light_getname(zu_base_getindexedlight(base, i)); });
    // The lambda returns a pointer into this buffer, so the buffer must live outside it. It holds
    // one name at a time: two parts of at most 250 characters and the colon make 501.
    tstr shadow;
    section(tree, id, "Base shadow", zu_base_getnbshadow(base), [&](int i) {
        tstr sector = "", object = "";
        zu_base_getshadowname(base, i, sector, object);
        snprintf(shadow, sizeof shadow, "%.250s:%.250s", sector, object);
        return (const char *)shadow;
    });
    auto graphs = [&](int i) { return zu_pathfind_getname(zu_base_getindexedpathfind(base, i)); };
    section(tree, id, "Base pathfind", zu_base_getnbpathfind(base), graphs);
    section(tree, id, "Base bitmap", zu_base_getnbbitmap(base), [&](int i) {
        zu_tbitmap *bitmap = zu_base_getindexedbitmap(base, i);
        return bitmap != nullptr ? (const char *)zu_bitmap_getname(bitmap) : "";
    });
    section(tree, id, "Base eventbox", zu_base_getnbeventbox(base),
            [&](int i) { return zu_eventbox_getname(zu_base_getindexedeventbox(base, i)); });
    section(tree, id, "Base path", zu_base_getnbpath(base),
            [&](int i) { return zu_path_getname(zu_base_getindexedpath(base, i)); });
    section(tree, id, "Base pathfind", zu_base_getnbpathfind(base), graphs);
    zu_tworld3d *world = zu_base_getworld3d(base);
    top = id++;
    zu_winbox_addtreeselect(tree, top, "Base material", -1);
    // Without a world the heading still appears, with nothing below it. Materials with no bitmap
    // are left out, as the bitmap supplies the name.
    for (int i = 0; world != nullptr && i < zu_world3d_getnbmaterial3d(world); i++) {
        zu_tbitmap *bitmap = zu_material3d_getbitmap(zu_world3d_getindexedmaterial3d(world, i));
        if (bitmap != nullptr) zu_winbox_addtreeselect(tree, id++, zu_bitmap_getname(bitmap), top);
    }
    top = id++;
    zu_winbox_addtreeselect(tree, top, "Base world", -1);
    for (int i = 0; world != nullptr && i < zu_world3d_getnbsector(world); i++) {
        zu_tscn3d *scene = zu_world3d_getsectorscn3d(zu_world3d_getindexedsector(world, i));
        if (scene == nullptr) continue;
        int sector = id++;
        zu_winbox_addtreeselect(tree, sector, zu_scn3d_getname(scene), top);
        for (int o = 0; o < zu_scn3d_getnbobj3d(scene); o++)
            zu_winbox_addtreeselect(tree, id++, zu_obj3d_getname(zu_scn3d_getindexedobj3d(scene, o)), sector);
    }
}

} // namespace

// Shows the outline again and again until an entry's text is picked or the editor is left; picks
// in the margin only fold or unfold. Gives -1 for a null or empty tree and when nothing is picked;
// otherwise index and result are filled through zu_winbox_gettreeselect().
int zu_winbox_treeselect(zu_twinboxtreeselect *tree, const char *title, int32_t *index, char *result, int x, int y)
{
    tstr answer;
    if (tree == nullptr) return -1;
    if (zu_winbox_takeanswer(answer, (int)sizeof answer)) {
        // A queued position answers without opening the outline.
        if (answer[0] == 0) return -1;
        char *end = nullptr;
        long v = strtol(answer, &end, 10);
        if (*end != 0 || v < 0 || v >= tree->nbentry) return -1;
        zu_winbox_gettreeselect(tree, (int)v, index, result, nullptr);
        return (int)v;
    }
    if (!zu_winbox_isinstalled() || tree->nbentry <= 0) return -1;
    // Set once, ahead of the loop: after a fold or unfold the next round starts from the position
    // just picked, not from the top.
    ptr_twinbox.startupcursorx = 0;
    ptr_twinbox.startupcursory = 0;
    for (;;) {
        // Rebuilt in each round, because a toggle changes which entries have a line.
        zu_twbtexteditor *document = outlinedocument(tree);
        int picked = zu_winbox_texteditor(title == nullptr ? "" : title, &document, x, y, 48, -1, 2);
        zu_winbox_texteditorfree(document);
        if (picked != 1) return -1;
        int column = ptr_twinbox.startupcursorx, line = ptr_twinbox.startupcursory;
        int i = entryatline(tree, line);
        if (i < 0) continue; // below the last line: nothing to pick there
        const twinboxtreeselectentry &e = tree->ptrentry[i];
        // At depth 2 the line has four blanks, the mark in column 4 and a blank in column 5, so
        // the text starts at column 6, which is 2 * 2 + 2. Picks from there on choose the entry;
        // those further left toggle it.
        if (column >= 2 * e.depth + 2) {
            zu_winbox_gettreeselect(tree, i, index, result, nullptr);
            return e.position;
        }
        toggle(tree, i);
    }
}

// Builds the tree in the order document, project units, edited level; a null document or a missing
// level just drops its part. The caller receives the tree, or null when it could not be created.
zu_twinboxtreeselect *zu_winbox_texteditorcreatetreeselect(zu_twbtexteditor *document)
{
    zu_twinboxtreeselect *tree = zu_winbox_createtreeselect();
    if (tree == nullptr) return nullptr;
    int id = 0;
    if (document != nullptr) {
        static const char *const consts[] = {"const", "define", "enum", nullptr};
        static const char *const dims[] = {"dim", nullptr};
        static const char *const functions[] = {"declarefunction", "declareexternfunction", "declarewexfunction",
                                                nullptr};
        struct section {
            const char *title;
            const char *const *words;
            int namefield;
        };
        const section sections[] = {
            {"Document const", consts, 1}, {"Document variable", dims, 1}, {"Document function", functions, 2}};
        for (const section &s : sections) {
            int top = id++;
            zu_winbox_addtreeselect(tree, top, s.title, -1);
            // Each section scans the whole document again, so entries come grouped by kind and,
            // within a kind, in line order.
            int n = zu_winbox_texteditorgetnbline(document);
            for (int l = 0; l < n; l++) {
                char *line = nullptr;
                zu_winbox_texteditorgetline(document, &line, nullptr, nullptr, l);
                tstr field;
                if (line == nullptr || zu_str_getfield(field, line, 0) < 0 || !keyword(field, s.words)) continue;
                if (zu_str_getfield(field, line, s.namefield) < 0) continue;
                // Until here field held the bare name, which proved that the declaration has one;
                // now the name with its parameters replaces it.
                if (s.namefield == 2) declaration(field, line);
                zu_winbox_addtreeselect(tree, id++, field, top);
            }
        }
    }
    int top = id++;
    zu_winbox_addtreeselect(tree, top, "Project basic", -1);
    for (int i = 0; i < zu_baseed_getnbbasic(); i++) {
        zu_twbtexteditor *unit = zu_baseed_getindexedbasic(i);
        if (unit != nullptr) zu_winbox_addtreeselect(tree, id++, zu_winbox_texteditorgetname(unit), top);
    }
    zu_tbase *base = zu_baseed_getptrbase();
    if (base != nullptr) levelsections(tree, base, id);
    return tree;
}
