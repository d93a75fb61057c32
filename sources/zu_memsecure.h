// Velkoran Zu tracked allocations: blocks that scripts take are remembered in
// one list, so that all of them can be given back with one call and so that
// releasing an address the list never handed out is caught as a fatal error.
#pragma once

#include "zu_types.h"

struct zu_twex;

// One address word per tracked allocation since the list was last emptied;
// a released block's slot holds 0. Slots are never reused or removed.
extern uint32_t *zu_memsecure_listalloc;
extern int32_t zu_memsecure_nballoc;

int zu_memsecure_ginstall(zu_twex *wexclass);
void zu_memsecure_init(void);
void zu_memsecure_resetdebug(const char *file, int line);
void *zu_memsecure_allocdebug(int size, const char *file, int line);
void *zu_memsecure_clearallocdebug(int size, const char *file, int line);
void *zu_memsecure_copyallocdebug(const void *pointer, int size, const char *file, int line);
void *zu_memsecure_reallocdebug(void *pointer, int size, const char *file, int line);
void zu_memsecure_deallocdebug(void *pointer, const char *file, int line);
void zu_memsecure_deallocalldebug(const char *file, int line);

// Module code passes its own file and line through these.
#define zu_memsecure_reset() zu_memsecure_resetdebug(__FILE__, __LINE__)
#define zu_memsecure_alloc(size) zu_memsecure_allocdebug((size), __FILE__, __LINE__)
#define zu_memsecure_clearalloc(size) zu_memsecure_clearallocdebug((size), __FILE__, __LINE__)
#define zu_memsecure_copyalloc(pointer, size) zu_memsecure_copyallocdebug((pointer), (size), __FILE__, __LINE__)
#define zu_memsecure_realloc(pointer, size) zu_memsecure_reallocdebug((pointer), (size), __FILE__, __LINE__)
#define zu_memsecure_dealloc(pointer) zu_memsecure_deallocdebug((pointer), __FILE__, __LINE__)
#define zu_memsecure_deallocall() zu_memsecure_deallocalldebug(__FILE__, __LINE__)
