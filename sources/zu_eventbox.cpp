// Velkoran Zu event boxes.
#include "zu_eventbox.h"

// ---- Record and file ----

void zu_eventbox_free(zu_teventbox *box) { (void)box; }
char *zu_eventbox_getname(zu_teventbox *box)
{
    (void)box;
    return nullptr;
}
zu_teventbox *zu_eventbox_loadchunck(int file, int limit, int offset)
{
    (void)file, (void)limit, (void)offset;
    return nullptr;
}
int zu_eventbox_savechunck(zu_teventbox *box, int file)
{
    (void)box, (void)file;
    return 0;
}

// ---- Trigger and push tests ----
