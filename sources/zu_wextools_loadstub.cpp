// TEMPORARY: stands in for the script loader until the class file loader
// lands; delete this file when zu_wextools_loadwex is defined with it.
// Nothing loads meanwhile, as if no script file were there.
#include "zu_wextools.h"

zu_twex *zu_wextools_loadwex(const char *) { return nullptr; }
