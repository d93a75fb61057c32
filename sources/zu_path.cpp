// Velkoran Zu paths.
#include "zu_path.h"

// ---- Record, file and playback ----

zu_tpath *zu_path_copy(zu_tpath *path)
{
    (void)path;
    return nullptr;
}
void zu_path_free(zu_tpath *path) { (void)path; }
char *zu_path_getname(zu_tpath *path)
{
    (void)path;
    return nullptr;
}
int zu_path_getnbkey(zu_tpath *path)
{
    (void)path;
    return 0;
}
zu_tpath *zu_path_loadchunck(int file, int limit, int offset)
{
    (void)file, (void)limit, (void)offset;
    return nullptr;
}
int zu_path_savechunck(zu_tpath *path, int file)
{
    (void)path, (void)file;
    return 0;
}
