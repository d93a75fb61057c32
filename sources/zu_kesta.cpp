// Velkoran Zu picture editor: its entry, answering with the picture it was
// given until the editor is built.
#include "zu_kesta.h"

zu_tbitmap *zu_kesta_main(zu_tbitmap *picture) { return picture; }
