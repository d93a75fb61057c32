// Velkoran Zu window toolkit: the file, directory and volume name lists the
// file selector shows, each packed into one block of NUL-ended names.
#include "zu_winbox.h"

#include "zu_file.h"
#include "zu_mem.h"
#include "zu_str.h"

#include <cstring>

namespace {

// The block belongs to the caller; it is charged to the toolkit.
constexpr char owner[] = "sources/zu_winbox";

typedef void (*tgetname)(char *);

// Walks one enumeration, appending every name whose extension matches (a
// null extension takes all); the block grows by exactly each name and its
// terminator, and always ends with one more zero: an empty last name.
int namelist(char **block, tgetname first, tgetname next, void (*close)(void), const char *extension)
{
    if (!zu_winbox_isinstalled() || block == nullptr) return -1;
    auto *list = static_cast<char *>(zu_mem_allocdebug(1, owner, __LINE__));
    if (list == nullptr) return -1;
    list[0] = 0;
    int count = 0, size = 1;
    tstr name = "";
    for (first(name); name[0] != 0; next(name)) {
        if (extension != nullptr && zu_str_cmpcase(extension, "*") != 0) {
            tstr own;
            zu_str_getfileextension(own, name);
            if (zu_str_cmpcase(extension, own) != 0) continue;
        }
        int n = (int)strnlen(name, sizeof name - 1) + 1;
        auto *grown = static_cast<char *>(zu_mem_reallocdebug(list, size + n, owner, __LINE__));
        if (grown == nullptr) break;
        list = grown;
        // Each name goes over the closing empty name, which moves behind it.
        memcpy(list + size - 1, name, (size_t)n);
        size += n;
        list[size - 1] = 0;
        count++;
    }
    close();
    *block = list;
    return count;
}

} // namespace

int zu_winbox_getfile(const char *extension, char **block)
{
    return namelist(block, zu_file_getfirstfile, zu_file_getnextfile, zu_file_closegetfile,
                    extension != nullptr ? extension : "");
}

int zu_winbox_getdir(char **block)
{
    return namelist(block, zu_file_getfirstdirectory, zu_file_getnextdirectory, zu_file_closegetdirectory, nullptr);
}

int zu_winbox_getvol(char **block)
{
    return namelist(block, zu_file_getfirstvolume, zu_file_getnextvolume, zu_file_closegetvolume, nullptr);
}
