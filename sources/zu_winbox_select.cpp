// Velkoran Zu window toolkit: the global select list with its two selection
// dialogs, and tree lists.
#include "zu_winbox.h"

#include "zu_array.h"
#include "zu_mem.h"
#include "zu_mouse.h"
#include "zu_str.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char owner[] = "sources/zu_winbox";

int palette(int i) { return ptr_twinbox.color[i].packed; }

// Each dialog opens where the previous one of its kind was left.
int32_t selectcursor = 0;
int32_t listselectcursor = 0;

// What differs between "Selector" and "List selector"; positions in
// 2-pixel units, areas in pixels.
struct tselectlayout {
    const char *name;
    int clientx, clienty;
    int boxx, boxy, boxsizex, boxsizey;
    int vscrollx, vscrolly, hscrollx, hscrolly;
    int rows, cut, hot; // rows shown, characters per row, hot width
    bool full;          // title, input line, "Select" and the middle copy
};

const tselectlayout selectorlayout = {"Selector", 319, 205, 2, 8, 280, 168, 287, 8, 2, 181, 28, 70, 558, true};
const tselectlayout listlayout = {"List selector", 177, 96, 2, 2, 160, 78, 166, 2, 2, 85, 13, 40, 318, false};

// A queued answer in place of the window: a position in decimal, or for
// the "Selector" a typed line. False when none is queued.
bool queuedanswer(bool typed, int *index, char *result, int *chosen)
{
    tstr answer;
    if (!zu_winbox_takeanswer(answer, (int)sizeof answer)) return false;
    *chosen = -1;
    char *end = nullptr;
    long v = strtol(answer, &end, 10);
    if (answer[0] != 0 && *end == 0) {
        for (int i = 0; i < ptr_twinbox.nbselect; i++) {
            const twinboxselect &e = ptr_twinbox.ptrselect[i];
            if (e.position != v) continue;
            if (index != nullptr) *index = e.index;
            if (result != nullptr) zu_str_copy(result, e.text);
            *chosen = e.position;
            break;
        }
    } else if (typed && answer[0] != 0) {
        if (index != nullptr) *index = 0;
        if (result != nullptr) zu_str_copy(result, answer);
    }
    zu_winbox_freeselect();
    return true;
}

} // namespace

// Ascending by text ignoring case, the later-added of equal texts first:
// the order an insertion sort gives that moves an entry in front of every
// entry whose text is not smaller. Sorting the reversed list stably gives
// the same order in n log n. The texts are compared as folded copies packed
// side by side, each byte flipped so that unsigned order is the signed
// byte order of the case-insensitive comparison.
void zu_winbox_sortselect(void)
{
    int n = ptr_twinbox.nbselect;
    if (n < 2) return;
    twinboxselect *cells = ptr_twinbox.ptrselect;
    struct tkey {
        uint32_t offset, length;
        int32_t cell;
    };
    std::vector<tkey> keys((size_t)n);
    std::vector<unsigned char> folded;
    folded.reserve((size_t)n * 16);
    for (int i = 0; i < n; i++) {
        const char *text = cells[n - 1 - i].text;
        size_t length = strnlen(text, sizeof cells[0].text - 1);
        keys[(size_t)i] = {(uint32_t)folded.size(), (uint32_t)length, n - 1 - i};
        for (size_t k = 0; k < length; k++) {
            unsigned char c = (unsigned char)text[k];
            folded.push_back((unsigned char)((c >= 'A' && c <= 'Z' ? c + 32 : c) ^ 0x80));
        }
    }
    const unsigned char *bytes = folded.data();
    std::stable_sort(keys.begin(), keys.end(), [bytes](const tkey &a, const tkey &b) {
        int c = memcmp(bytes + a.offset, bytes + b.offset, std::min(a.length, b.length));
        return c != 0 ? c < 0 : a.length < b.length;
    });
    auto *sorted = static_cast<twinboxselect *>(zu_mem_allocdebug(n * (int)sizeof(twinboxselect), owner, __LINE__));
    if (sorted == nullptr) return;
    for (int i = 0; i < n; i++)
        memcpy(&sorted[i], &cells[keys[(size_t)i].cell], sizeof(twinboxselect));
    zu_mem_deallocdebug(cells, owner, __LINE__);
    ptr_twinbox.ptrselect = sorted;
}

namespace {

// The row under the pointer, -1 for none.
int rowat(const tselectlayout &l, int sx, int sy, int px, int py)
{
    if (px < sx + 3 || px >= sx + 3 + l.hot) return -1;
    for (int i = 0; i < l.rows; i++)
        if (py >= sy + 3 + 12 * i && py < sy + 15 + 12 * i) return i;
    return -1;
}

// The entry's text from the horizontal offset on, cut to the row.
void rowtext(char *shown, const tselectlayout &l, const twinboxselect &e, int offset)
{
    int n = (int)strnlen(e.text, sizeof e.text);
    const char *from = offset < n ? e.text + offset : "";
    snprintf(shown, ZU_STRSIZE, "%.*s", l.cut, from);
}

int selectdialog(const tselectlayout &l, int32_t &cursor, const char *title, int *index, char *result, int posx,
                 int posy, int flag)
{
    int chosen = -1;
    if (queuedanswer(l.full, index, result, &chosen)) return chosen;
    // An early answer still empties the list: entries left over would be
    // offered again, with wrong positions, by the next dialog.
    if (!zu_winbox_isinstalled() || ptr_twinbox.nbselect == 0) {
        zu_winbox_freeselect();
        return -1;
    }
    if (flag & 1) zu_winbox_sortselect();
    int count = ptr_twinbox.nbselect;
    cursor = std::clamp(cursor, 0, count - 1);
    int32_t vmin = 0, vmax = count, target = cursor;
    int32_t hmin = 0, hmax = 512, hcursor = 0, htarget = 0;
    tstr line = "";
    if (!l.full && result != nullptr) result[0] = 0;
    if (l.full && result != nullptr) {
        zu_str_copy(line, result);
        result[0] = 0;
    }
    zu_tbitmap *picture =
        zu_winbox_windowcreatebitmap(l.name, l.clientx, l.clienty, nullptr, palette(1), palette(2), palette(3));
    zu_twbwindow *w = zu_winbox_windowcreate(l.name, picture, nullptr, 0, posx, posy);
    if (w == nullptr) {
        zu_winbox_freeselect();
        return -1;
    }
    zu_winbox_windowcreatewhiteboxressource(w, "Selector", "", l.boxx, l.boxy, l.boxsizex, l.boxsizey, 0);
    // "Select" ends inside the client picture, and the input line ends
    // before it.
    if (l.full) zu_winbox_windowcreatebuttonressource(w, "Select", "Select", nullptr, 282, 193, 0, 0, 0);
    zu_winbox_windowcreatevscrollerressource(w, "Vscroller", "", l.vscrollx, l.vscrolly, &vmin, &vmax, 8, &cursor,
                                             &target, 0);
    if (l.full) zu_winbox_windowcreatecharinputressource(w, "Input", "", 2, 193, 69, line, 0);
    zu_winbox_windowcreatehscrollerressource(w, "Hscroller", "", l.hscrollx, l.hscrolly, &hmin, &hmax, 8, &hcursor,
                                             &htarget, 0);
    if (l.full) zu_winbox_windowcreatetextressource(w, "Text", title != nullptr ? title : "", 4, 2, 0);
    zu_mouse_setleftbutton(2);
    int bx = zu_winbox_windowgetposxressource(w, "Selector"), by = zu_winbox_windowgetposyressource(w, "Selector");
    for (;;) {
        zu_winbox_windowdisplay(w);
        int sx = zu_winbox_windowgetrealposxressource(w, "Selector");
        int sy = zu_winbox_windowgetrealposyressource(w, "Selector");
        int offset = std::clamp((int)hcursor, 0, 511);
        int over = rowat(l, sx, sy, zu_mouse_getposx(), zu_mouse_getposy());
        for (int i = 0; i < l.rows && cursor + i < count; i++) {
            const twinboxselect &e = ptr_twinbox.ptrselect[cursor + i];
            int y = by + 3 + 12 * i;
            if (i == over && ptr_twinbox.submenuselect != nullptr)
                for (int k = 0; k < l.hot; k++)
                    zu_winbox_windowdrawbitmap(w, bx + 3 + k, y, ptr_twinbox.submenuselect, 10, 255, 255, 255, 255);
            tstr shown;
            rowtext(shown, l, e, offset);
            zu_winbox_windowprint(w, shown, bx + 3, y, 1, e.color);
        }
        if (l.full && zu_winbox_windowtestressource(w, "Select")) {
            if (index != nullptr) *index = 0;
            if (result != nullptr) zu_str_copy(result, line);
            break;
        }
        target = std::clamp(target - 4 * zu_mouse_getdeltaz(), 0, count - 1);
        zu_mouse_displaydynamic();
        // The press is read here, before the window's own pass takes it.
        int left = zu_mouse_getleftbutton(), middle = zu_mouse_getmiddlebutton();
        int row = rowat(l, sx, sy, zu_mouse_getposx(), zu_mouse_getposy());
        int entry = row >= 0 && cursor + row < count ? cursor + row : -1;
        if (entry >= 0 && left == 1) {
            const twinboxselect &e = ptr_twinbox.ptrselect[entry];
            zu_mouse_setleftbutton(2);
            if (index != nullptr) *index = e.index;
            if (result != nullptr) zu_str_copy(result, e.text);
            chosen = e.position;
            break;
        }
        if (entry >= 0 && middle == 1 && l.full) zu_str_copy(line, ptr_twinbox.ptrselect[entry].text);
        if (zu_winbox_windowtestdynamic(w, nullptr, nullptr) == -1) break;
    }
    zu_winbox_windowkill(w);
    zu_winbox_freeselect();
    return chosen;
}

} // namespace

void zu_winbox_addselect(int index, const char *text, int color)
{
    void *block = ptr_twinbox.ptrselect;
    int position = ptr_twinbox.nbselect;
    auto *e = static_cast<twinboxselect *>(
        zu_array_insertcellenddebug(&ptr_twinbox.nbselect, &block, (int)sizeof(twinboxselect), owner, __LINE__));
    ptr_twinbox.ptrselect = static_cast<twinboxselect *>(block);
    if (e == nullptr) return;
    memset(e, 0, sizeof *e);
    e->position = position;
    e->index = index;
    e->color = color;
    zu_str_copy(e->text, text != nullptr ? text : "");
}

int zu_winbox_getnbselect(void) { return ptr_twinbox.nbselect; }

void zu_winbox_getselect(int numselect, int32_t *index, char *text, int32_t *color)
{
    bool in = numselect >= 0 && numselect < ptr_twinbox.nbselect;
    const twinboxselect *e = in ? &ptr_twinbox.ptrselect[numselect] : nullptr;
    if (index != nullptr) *index = in ? e->index : 0;
    if (color != nullptr) *color = in ? e->color : 0;
    if (text != nullptr) zu_str_copy(text, in ? e->text : "");
}

void zu_winbox_freeselect(void)
{
    void *block = ptr_twinbox.ptrselect;
    zu_array_freedebug(&ptr_twinbox.nbselect, &block, owner, __LINE__);
    ptr_twinbox.ptrselect = nullptr;
}

int zu_winbox_select(const char *title, int *index, char *result, int posx, int posy, int flag)
{
    return selectdialog(selectorlayout, selectcursor, title, index, result, posx, posy, flag);
}

int zu_winbox_listselect(int *index, char *result, int posx, int posy, int flag)
{
    return selectdialog(listlayout, listselectcursor, nullptr, index, result, posx, posy, flag);
}

// Tree lists ----------------------------------------------------------------------

zu_twinboxtreeselect *zu_winbox_createtreeselect(void)
{
    if (!zu_winbox_isinstalled()) return nullptr;
    return static_cast<zu_twinboxtreeselect *>(
        zu_mem_clearallocdebug((int)sizeof(zu_twinboxtreeselect), owner, __LINE__));
}

int zu_winbox_addtreeselect(zu_twinboxtreeselect *tree, int index, const char *text, int parentindex)
{
    if (!zu_winbox_isinstalled() || tree == nullptr) return -1;
    auto append = [&](int depth) {
        void *block = tree->ptrentry;
        int position = tree->nbentry;
        auto *e = static_cast<twinboxtreeselectentry *>(
            zu_array_insertcellenddebug(&tree->nbentry, &block, (int)sizeof(twinboxtreeselectentry), owner, __LINE__));
        tree->ptrentry = static_cast<twinboxtreeselectentry *>(block);
        if (e == nullptr) return;
        memset(e, 0, sizeof *e);
        e->position = position;
        e->id = index;
        e->depth = depth;
        zu_str_copy(e->text, text != nullptr ? text : "");
    };
    if (parentindex == -1) {
        append(0);
        return index;
    }
    // Only entries there before the call are parents: a child of the same
    // id as its parent is not a parent again.
    int before = tree->nbentry;
    for (int i = 0; i < before; i++)
        if (tree->ptrentry[i].id == parentindex) append(tree->ptrentry[i].depth + 1);
    return index;
}

int zu_winbox_getnbtreeselect(zu_twinboxtreeselect *tree) { return tree == nullptr ? 0 : tree->nbentry; }

void zu_winbox_gettreeselect(zu_twinboxtreeselect *tree, int numselect, int32_t *index, char *text, int32_t *level)
{
    bool in = tree != nullptr && numselect >= 0 && numselect < tree->nbentry;
    if (index != nullptr) *index = in ? tree->ptrentry[numselect].id : 0;
    if (level != nullptr) *level = in ? tree->ptrentry[numselect].depth : 0;
    if (text != nullptr) zu_str_copy(text, in ? tree->ptrentry[numselect].text : "");
}

void zu_winbox_closetreeselect(zu_twinboxtreeselect *tree)
{
    if (!zu_winbox_isinstalled() || tree == nullptr) return;
    void *block = tree->ptrentry;
    zu_array_freedebug(&tree->nbentry, &block, owner, __LINE__);
    zu_mem_deallocdebug(tree, owner, __LINE__);
}
