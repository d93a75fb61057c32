// Velkoran Zu scripts: bindings of operations on a handle, which report a
// null handle as a script error instead of calling the operation.
#pragma once

#include "zu_wex.h"

// Script errors are reported through the script tools.
void zu_wextools_error(const char *file, int line);

// The wrapper of F whose first argument is a handle (a picture, a sound, a
// document, a stream...): a null handle is a script error reported with
// the binding module's file and line, and gives fail.
template <auto F, int32_t fail, const char *file, int line> int32_t zu_wex_wrapchecked(void)
{
    void *handle = nullptr;
    zu_wex_getargumentvoid(0, &handle);
    if (handle == nullptr) {
        zu_wextools_error(file, line);
        return fail;
    }
    return zu_wex_wrap<F>();
}

template <auto F, int32_t fail, const char *file, int line>
int zu_wex_registerchecked(zu_twex *wexclass, const char *name)
{
    using R = typename zu_twexresult<decltype(F)>::type;
    if constexpr (std::is_pointer_v<R>)
        return zu_wex_registervoidfunction(wexclass, name, zu_wex_wrapchecked<F, fail, file, line>);
    else
        return zu_wex_registerintfunction(wexclass, name, zu_wex_wrapchecked<F, fail, file, line>);
}

// Binds an operation on a handle under its own name; `file` names the
// binding module in reports (a char array defined in that module).
#define ZU_WEX_BINDCHECKED(wexclass, operation, fail, file)                                                            \
    zu_wex_registerchecked<operation, (fail), (file), __LINE__>((wexclass), #operation)
