// Velkoran Zu window toolkit: the file selector, a sorted "Selector" over
// the current volume's and directory's contents.
#include "zu_winbox.h"

#include "zu_bitmap.h"
#include "zu_file.h"
#include "zu_mem.h"
#include "zu_str.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr char owner[] = "sources/zu_winbox";

// The name number i of a block.
const char *nameat(const char *block, int i)
{
    while (i-- > 0)
        block += strlen(block) + 1;
    return block;
}

// A label and a blank, padded with blanks to 60 characters, then the word.
void addentry(const char *label, const char *word, int red, int green, int blue)
{
    tstr text, head;
    snprintf(head, sizeof head, "%.400s ", label);
    snprintf(text, sizeof text, "%-60s%.40s", head, word);
    zu_winbox_addselect(0, text, zu_bitmap_pixelconvert24to16(red, green, blue));
}

struct tnames {
    char *files = nullptr, *directories = nullptr, *volumes = nullptr;
    int nbfile = 0, nbdirectory = 0, nbvolume = 0;
    void release()
    {
        zu_mem_deallocdebug(files, owner, __LINE__);
        zu_mem_deallocdebug(directories, owner, __LINE__);
        zu_mem_deallocdebug(volumes, owner, __LINE__);
        files = directories = volumes = nullptr;
    }
};

void list(tnames &n, const char *filter)
{
    // A failed listing counts as empty.
    n.nbfile = std::max(zu_winbox_getfile(filter, &n.files), 0);
    n.nbdirectory = std::max(zu_winbox_getdir(&n.directories), 0);
    n.nbvolume = std::max(zu_winbox_getvol(&n.volumes), 0);
    tstr label;
    addentry(" < \\>", "Root", 0, 0, 0);
    addentry(" <..>", "Parent", 0, 0, 0);
    snprintf(label, sizeof label, " [%.500s]", filter);
    addentry(label, "Type", 0, 128, 0);
    for (int i = 0; i < n.nbfile; i++) {
        const char *name = nameat(n.files, i);
        char size[32];
        snprintf(size, sizeof size, "%d Ko", zu_file_getsize(name) / 1024);
        addentry(name, size, 0, 0, 128);
    }
    for (int i = 0; i < n.nbdirectory; i++) {
        snprintf(label, sizeof label, "|D> %.500s", nameat(n.directories, i));
        addentry(label, "Directory", 128, 128, 0);
    }
    for (int i = 0; i < n.nbvolume; i++) {
        snprintf(label, sizeof label, "|V> %.500s", nameat(n.volumes, i));
        addentry(label, "Volume", 128, 0, 0);
    }
}

// Field 0 of the extension list, "*" for an empty list.
void firstfilter(char *filter, const char *select)
{
    if (zu_str_getfield(filter, select, 0) < 0 || filter[0] == 0) zu_str_copy(filter, "*");
}

// A name given without an extension of the list gets the filter's:
// appended when it has none, else in place of its last one. A typed
// "spider.obj" under "scn,obj" stays: the user named one of the kinds
// offered. The folder part is kept.
void withextension(char *filename, const char *filter, const char *select)
{
    if (filename == nullptr || filter == nullptr || filename[0] == 0 || zu_str_cmpcase(filter, "*") == 0) return;
    int n = (int)strnlen(filename, ZU_STRSIZE - 1), start = n, dot = -1;
    while (start > 0 && filename[start - 1] != '/' && filename[start - 1] != '\\' && filename[start - 1] != ':')
        start--;
    for (int i = start; i < n; i++)
        if (filename[i] == '.') dot = i;
    const char *extension = dot < 0 ? "" : filename + dot + 1;
    if (dot >= 0 && zu_str_cmpcase(extension, filter) == 0) return;
    tstr field;
    for (int i = 0; dot >= 0 && zu_str_getfield(field, select, i) >= 0; i++)
        if (field[0] != 0 && zu_str_cmpcase(field, "*") != 0 && zu_str_cmpcase(extension, field) == 0) return;
    if (dot >= 0) n = dot;
    snprintf(filename + n, (size_t)(ZU_STRSIZE - n), ".%s", filter);
}

} // namespace

void zu_winbox_fileselect(const char *title, const char *select, char *filename, int posx, int posy)
{
    if (filename == nullptr) return;
    tstr answer;
    if (zu_winbox_takeanswer(answer, (int)sizeof answer)) {
        zu_str_copy(filename, answer);
        return;
    }
    filename[0] = 0;
    if (!zu_winbox_isinstalled()) return;
    if (select == nullptr) select = "*";
    tstr filter;
    firstfilter(filter, select);
    // Positions count from the entries already in the list.
    zu_winbox_freeselect();
    tnames n;
    for (;;) {
        list(n, filter);
        tstr result = "";
        int choice = zu_winbox_select(title, nullptr, result, posx, posy, 1);
        if (choice == -1) {
            zu_str_copy(answer, result);
            break;
        }
        if (choice >= 3 && choice < 3 + n.nbfile) {
            zu_str_copy(answer, nameat(n.files, choice - 3));
            break;
        }
        if (choice == 0) {
            zu_file_setrootdirectory();
        } else if (choice == 1) {
            zu_file_setparentdirectory();
        } else if (choice == 2) {
            tstr field;
            for (int i = 0; zu_str_getfield(field, select, i) >= 0; i++)
                zu_winbox_addselect(0, field, 0);
            if (zu_winbox_listselect(nullptr, filter, posx, posy, 0) == -1) firstfilter(filter, select);
        } else if (choice < 3 + n.nbfile + n.nbdirectory) {
            zu_file_setcurrentdirectory(nameat(n.directories, choice - 3 - n.nbfile));
        } else {
            zu_file_setcurrentvolume(nameat(n.volumes, choice - 3 - n.nbfile - n.nbdirectory));
        }
        n.release();
    }
    n.release();
    zu_str_copy(filename, answer);
    withextension(filename, filter, select);
}
